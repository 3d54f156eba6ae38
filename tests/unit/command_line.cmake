# velmaro --version and --help answer on standard output with no display at all: the variables that
# would give Qt one are removed, so a QApplication created too early makes these tests fail.
string(REPLACE "." "\\." velmaro_version_pattern "${PROJECT_VERSION}")
if(WIN32)
    # Qt answers a Windows GUI program's --version and --help in a message box unless it was started
    # with standard handles; under Wine, started from Linux, it writes nothing to the output read here.
    foreach(name velmaro_version velmaro_help)
        add_test(NAME ${name} COMMAND sh -c "echo 'skipped: Qt answers a Windows GUI program in a message box, not on standard output'; exit 77")
        set_tests_properties(${name} PROPERTIES LABELS unit SKIP_RETURN_CODE 77)
    endforeach()
    return()
endif()
add_test(NAME velmaro_version
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:velmaro> -DARG=--version
            "-DEXPECTED=^Velmaro ${velmaro_version_pattern}\n$" -P ${CMAKE_CURRENT_LIST_DIR}/scripts/command_line_check.cmake)
add_test(NAME velmaro_help
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:velmaro> -DARG=--help
            "-DEXPECTED=^Usage: [^\n]*velmaro \\[options\\]\n.*-h, --help[^\n]*\n.*-v, --version"
            -P ${CMAKE_CURRENT_LIST_DIR}/scripts/command_line_check.cmake)
set_tests_properties(velmaro_version velmaro_help PROPERTIES
    LABELS unit
    TIMEOUT 30
    ENVIRONMENT_MODIFICATION "DISPLAY=unset:;WAYLAND_DISPLAY=unset:;QT_QPA_PLATFORM=unset:")
