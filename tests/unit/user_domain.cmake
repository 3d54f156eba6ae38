velmaro_add_test(NAME user_domain_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/user_domain_test.cpp
    LIBS velmaro_queries
    LABELS unit)
