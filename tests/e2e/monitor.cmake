velmaro_add_test(NAME e2e_monitor
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/monitor_test.cpp
    LIBS velmaro_app
    LABELS e2e)
set_tests_properties(e2e_monitor PROPERTIES TIMEOUT 900)
