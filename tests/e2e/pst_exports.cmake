velmaro_add_test(NAME e2e_pst_exports
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/pst_exports_test.cpp
    LIBS velmaro_app
    LABELS e2e)
set_tests_properties(e2e_pst_exports PROPERTIES TIMEOUT 900)
