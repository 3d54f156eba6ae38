# libFuzzer targets for every parser of outside input, built with -DVELMARO_FUZZ=ON and clang; run by
# scripts/fuzz over the seed corpora in tests/fuzz/corpus/<target>/.
if(VELMARO_FUZZ)
    function(velmaro_add_fuzzer name source)
        add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${source})
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_libraries(${name} PRIVATE velmaro_options ${ARGN})
    endfunction()
    velmaro_add_fuzzer(fuzz_csv csv_fuzz.cpp velmaro_results)
    velmaro_add_fuzzer(fuzz_adsi adsi_fuzz.cpp velmaro_directory)
    velmaro_add_fuzzer(fuzz_ou_tree ou_tree_fuzz.cpp velmaro_directory)
    velmaro_add_fuzzer(fuzz_remembered remembered_fuzz.cpp velmaro_remembered)
    velmaro_add_fuzzer(fuzz_quoting quoting_fuzz.cpp velmaro_shell)
endif()
