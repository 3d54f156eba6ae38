velmaro_add_test(NAME e2e_save_csv
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_csv_test.cpp
    LIBS velmaro_app
    LABELS e2e)
set_tests_properties(e2e_save_csv PROPERTIES TIMEOUT 600)
