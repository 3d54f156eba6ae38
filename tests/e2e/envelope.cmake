velmaro_add_test(NAME e2e_envelope
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_envelope_engine_test.cpp
    LIBS velmaro_queries velmaro_shell
    LABELS e2e)
