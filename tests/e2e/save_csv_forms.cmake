velmaro_add_test(NAME e2e_save_csv_forms
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/save_csv_forms_test.cpp
    LIBS velmaro_app
    LABELS e2e)
set_tests_properties(e2e_save_csv_forms PROPERTIES TIMEOUT 600)
# Numbers written with a decimal comma, as in de-DE: the list separator Excel's form takes is then ";".
set_property(TEST e2e_save_csv_forms APPEND PROPERTY ENVIRONMENT "LC_NUMERIC=de_DE.UTF-8")
