velmaro_add_test(NAME gui_main_window
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_window_test.cpp
    LIBS velmaro_app Qt6::Test
    LABELS gui)
