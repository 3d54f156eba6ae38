# The Windows command line and script file run by the simulated organisation's powershell.exe,
# which parses its arguments and reads a script as Windows PowerShell 5.1 does.
velmaro_add_test(NAME e2e_windows_powershell
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/windows_powershell_test.cpp
    LIBS velmaro_actions velmaro_move velmaro_shell
    LABELS e2e)
set_tests_properties(e2e_windows_powershell PROPERTIES TIMEOUT 600)
