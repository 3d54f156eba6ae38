# The simulated Exchange organisation (tools/exchange-sim) run through its pwsh and powershell.exe
# stand-ins, the way the console runs its scripts.
velmaro_add_test(NAME e2e_sim
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim/sim_test.cpp
    LIBS Qt6::Core
    LABELS e2e)
set_tests_properties(e2e_sim PROPERTIES TIMEOUT 1200)
