velmaro_add_test(NAME unit_actions
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/action_menu_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/bulk_actions_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/monitor_actions_test.cpp
    LIBS velmaro_actions
    LABELS unit)
