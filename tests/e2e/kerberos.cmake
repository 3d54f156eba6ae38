velmaro_add_test(NAME e2e_kerberos
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/kerberos_test.cpp
    LIBS velmaro_app
    LABELS e2e)
set_tests_properties(e2e_kerberos PROPERTIES TIMEOUT 180)
add_dependencies(e2e_kerberos velmaro-write-ccache)
