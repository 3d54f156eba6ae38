velmaro_add_test(NAME unit_sha256
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/sha256_test.cpp
    LIBS velmaro_platform
    LABELS unit)
