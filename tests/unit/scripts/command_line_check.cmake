# Runs PROGRAM ARG and fails unless it exits with 0, prints nothing on standard error and its
# standard output matches the regular expression EXPECTED.
execute_process(COMMAND ${PROGRAM} ${ARG} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${PROGRAM} ${ARG} ended with ${status}\nstdout: ${out}\nstderr: ${err}")
endif()
if(NOT err STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} ${ARG} wrote to standard error: ${err}")
endif()
if(NOT out MATCHES "${EXPECTED}")
    message(FATAL_ERROR "${PROGRAM} ${ARG} printed:\n${out}\nwhich does not match: ${EXPECTED}")
endif()
message(STATUS "${PROGRAM} ${ARG}:\n${out}")
