velmaro_add_test(NAME unit_query_catalogue
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/query_catalogue_test.cpp
    LIBS velmaro_queries
    LABELS unit)
velmaro_add_test(NAME unit_monitor
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/monitor_state_test.cpp
    LIBS velmaro_queries
    LABELS unit
    CORE_ONLY)
