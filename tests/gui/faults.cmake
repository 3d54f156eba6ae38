# Faults from outside during a query: PowerShell killed, broken result files, planted links.
velmaro_add_test(NAME gui_faults
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_window_faults_test.cpp
    LIBS velmaro_app
    LABELS gui)
