velmaro_add_test(NAME unit_csv
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/csv_reader_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/cell_store_test.cpp
    LIBS velmaro_results
    LABELS unit
    CORE_ONLY)

velmaro_add_test(NAME unit_grid
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/column_sort_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/column_filter_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/row_ranges_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/find_text_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/clipboard_text_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/results_model_test.cpp
    LIBS velmaro_results Qt6::Test
    LABELS unit
    CORE_ONLY)
