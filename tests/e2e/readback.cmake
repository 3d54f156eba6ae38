velmaro_add_test(NAME e2e_readback
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/readback_test.cpp
    LIBS velmaro_app
    LABELS e2e)
set_tests_properties(e2e_readback PROPERTIES TIMEOUT 900)
