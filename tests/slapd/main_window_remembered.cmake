velmaro_add_test(NAME slapd_main_window_remembered
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_window_remembered_test.cpp
    LIBS velmaro_app Qt6::Test
    LABELS slapd)
add_dependencies(slapd_main_window_remembered velmaro-write-ccache)
