velmaro_add_test(NAME unit_audit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/audit_record_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/history_model_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/audit_keep_test.cpp
    LIBS velmaro_audit Qt6::Test
    LABELS unit
    CORE_ONLY)
