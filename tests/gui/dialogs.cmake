velmaro_add_test(NAME gui_dialogs
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialogs_test.cpp
    LIBS velmaro_ui Qt6::Test
    LABELS gui)
