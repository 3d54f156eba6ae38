velmaro_add_test(NAME unit_actions_safety
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/actions_safety_test.cpp
    LIBS velmaro_actions
    LABELS unit)
