velmaro_add_test(NAME gui_grid_right_click
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/grid_right_click_test.cpp
    LIBS velmaro_grid Qt6::Test
    LABELS gui)
