# Result files of more than 2 and 4 GiB loaded as a query loads them. Gigabytes on disk and up to 5 GB
# of memory (under the sanitizers), so also labelled "large": `ctest -LE large` leaves it out.
velmaro_add_test(NAME e2e_large_result
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/large_result_test.cpp
    LIBS velmaro_app
    LABELS e2e large)
set_tests_properties(e2e_large_result PROPERTIES TIMEOUT 900)
