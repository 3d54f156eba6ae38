velmaro_add_test(NAME gui_history_window
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_window_test.cpp
    LIBS velmaro_app Qt6::Test
    LABELS gui)
