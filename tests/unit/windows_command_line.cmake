velmaro_add_test(NAME windows_command_line_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/windows_command_line_test.cpp
    LIBS velmaro_platform
    LABELS unit)
