velmaro_add_test(NAME gui_main_window_ou_file
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_window_ou_file_test.cpp
    LIBS velmaro_app Qt6::Test
    LABELS gui)
