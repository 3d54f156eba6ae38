velmaro_add_test(NAME gui_grid
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/results_grid_test.cpp
    LIBS velmaro_grid Qt6::Test
    LABELS gui)
