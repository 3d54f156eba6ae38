
velmaro_add_test(NAME unit_shell
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/quoting_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/script_envelope_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/utf8_lines_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/console_runner_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/export_progress_test.cpp
    LIBS velmaro_shell
    LABELS unit)
add_dependencies(unit_shell velmaro_console_child)
target_compile_definitions(unit_shell PRIVATE CONSOLE_CHILD="$<TARGET_FILE:velmaro_console_child>")
