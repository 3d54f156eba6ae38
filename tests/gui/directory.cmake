velmaro_add_test(NAME gui_directory_tframe2
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/directory_tframe2_test.cpp
    LIBS velmaro_directory Qt6::Test
    LABELS gui)
