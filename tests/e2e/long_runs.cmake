# Long runs on the large simulated organisation with Exchange's time per call: progress and Stop.
velmaro_add_test(NAME e2e_long_runs
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/long_runs_test.cpp
    LIBS velmaro_app
    LABELS e2e)
set_tests_properties(e2e_long_runs PROPERTIES TIMEOUT 900)
