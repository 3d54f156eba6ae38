velmaro_add_test(NAME unit_test_run
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_run_test.cpp
    LIBS velmaro_shell Qt6::Test
    LABELS unit)
velmaro_add_test(NAME unit_command_check
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/command_check_test.cpp
    LIBS velmaro_shell
    LABELS unit)
