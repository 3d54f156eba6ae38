velmaro_add_test(NAME gui_main_window
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_window_test.cpp
    LIBS velmaro_app Qt6::Test
    LABELS gui)
add_dependencies(gui_main_window velmaro_console_child)
target_compile_definitions(gui_main_window PRIVATE CONSOLE_CHILD="$<TARGET_FILE:velmaro_console_child>")
