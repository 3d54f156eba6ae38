velmaro_add_test(NAME gui_directory_tframe2
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tframe2_test.cpp
    LIBS velmaro_ou_panel Qt6::Test
    LABELS gui)
