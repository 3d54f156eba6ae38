velmaro_add_test(NAME unit_csv_writer
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/csv_writer_test.cpp
    LIBS velmaro_results
    LABELS unit
    CORE_ONLY)
