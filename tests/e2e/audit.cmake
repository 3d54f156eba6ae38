velmaro_add_test(NAME e2e_audit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/audit_test.cpp
    LIBS velmaro_app
    LABELS e2e)
set_tests_properties(e2e_audit PROPERTIES TIMEOUT 600)
