# Coverage-guided fuzzing of the CSV reader; built only with clang (-DCMAKE_CXX_COMPILER=clang++-14),
# run by hand: build-fuzz/tests/fuzz_csv -max_total_time=60 corpus/
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(fuzz_csv ${CMAKE_CURRENT_LIST_DIR}/csv_fuzz.cpp)
    target_compile_options(fuzz_csv PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(fuzz_csv PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(fuzz_csv PRIVATE velmaro_options velmaro_queries)
endif()
