velmaro_add_test(NAME e2e_history
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_test.cpp
    LIBS velmaro_app
    LABELS e2e)
set_tests_properties(e2e_history PROPERTIES TIMEOUT 600)
