velmaro_add_test(NAME unit_list_separator
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/list_separator_test.cpp
    LIBS velmaro_platform
    LABELS unit
    CORE_ONLY)
