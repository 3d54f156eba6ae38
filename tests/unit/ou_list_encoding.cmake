velmaro_add_test(NAME unit_ou_list_encoding
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ou_list_encoding_test.cpp
    LIBS velmaro_remembered
    LABELS unit
    CORE_ONLY)
