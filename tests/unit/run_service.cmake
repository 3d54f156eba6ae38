# The run service over a PowerShell stand-in (tests/support/fake_powershell.h).
velmaro_add_test(NAME unit_run_service
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_service_test.cpp
    LIBS velmaro_shell
    LABELS unit)
