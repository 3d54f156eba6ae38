# Closing the windows while the simulated organisation's PowerShell is in the middle of a change.
velmaro_add_test(NAME e2e_closing
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/closing_test.cpp
    LIBS velmaro_app
    LABELS e2e)
set_tests_properties(e2e_closing PROPERTIES TIMEOUT 600)
