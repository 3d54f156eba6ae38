velmaro_add_test(NAME e2e_safety
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/safety_test.cpp
    LIBS velmaro_app
    LABELS e2e)
set_tests_properties(e2e_safety PROPERTIES TIMEOUT 900)
