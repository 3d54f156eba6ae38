# Runs that cannot do their whole work: missing cmdlets and parameters, terminating errors half-way,
# prompts, profiles and the session's language.
velmaro_add_test(NAME e2e_stops
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/stops_test.cpp
    LIBS velmaro_app
    LABELS e2e)
set_tests_properties(e2e_stops PROPERTIES TIMEOUT 900)
