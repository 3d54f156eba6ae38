# Faults from outside the console (PowerShell killed, floods of output, silence, damaged result
# files) struck inside the real engine's run by the simulated organisation's EXCHANGE_SIM_FAULT.
velmaro_add_test(NAME e2e_faults
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_faults_test.cpp
    LIBS velmaro_app
    LABELS e2e)
set_tests_properties(e2e_faults PROPERTIES TIMEOUT 900)
