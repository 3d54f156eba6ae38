# The main window's directory handlers against the fixture slapd.
velmaro_add_test(NAME slapd_main_window_directory
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_window_directory_test.cpp
    LIBS velmaro_app Qt6::Test
    LABELS slapd)
add_dependencies(slapd_main_window_directory velmaro-write-ccache)
