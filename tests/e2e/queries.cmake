velmaro_add_test(NAME e2e_queries
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/queries_test.cpp
    LIBS velmaro_app
    LABELS e2e)
set_tests_properties(e2e_queries PROPERTIES TIMEOUT 900)
add_dependencies(e2e_queries velmaro-write-ccache)
