velmaro_add_test(NAME e2e_export_names
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/export_names_test.cpp
    LIBS velmaro_app
    LABELS e2e)
set_tests_properties(e2e_export_names PROPERTIES TIMEOUT 900)
