velmaro_add_test(NAME gui_directory_tframe2
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/directory_tframe2_test.cpp
    LIBS velmaro_ou_panel Qt6::Test
    LABELS gui)

velmaro_add_test(NAME gui_directory_form
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/directory_form_test.cpp
    LIBS velmaro_app Qt6::Test
    LABELS gui)
add_dependencies(gui_directory_form velmaro-write-ccache)
