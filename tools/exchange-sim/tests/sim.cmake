# The simulated Exchange organisation (tools/exchange-sim) run through its pwsh and powershell.exe
# stand-ins, the way the console runs its scripts.
velmaro_add_test(NAME exchange_sim
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_test.cpp
    LIBS Qt6::Core
    LABELS sim)
set_tests_properties(exchange_sim PROPERTIES TIMEOUT 1200)

velmaro_add_test(NAME exchange_sim_exports
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_exports_test.cpp
    LIBS Qt6::Core
    LABELS sim)
set_tests_properties(exchange_sim_exports PROPERTIES TIMEOUT 600)

velmaro_add_test(NAME exchange_sim_remote_shape
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/remote_shape_test.cpp
    LIBS Qt6::Core
    LABELS sim)
set_tests_properties(exchange_sim_remote_shape PROPERTIES TIMEOUT 600)

velmaro_add_test(NAME exchange_sim_requests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_requests_test.cpp
    LIBS Qt6::Core
    LABELS sim)
set_tests_properties(exchange_sim_requests PROPERTIES TIMEOUT 900)
