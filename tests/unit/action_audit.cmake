velmaro_add_test(NAME unit_action_audit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/action_audit_test.cpp
    LIBS velmaro_actions
    LABELS unit
    CORE_ONLY)
