velmaro_add_test(NAME e2e_directory_search
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/directory_search_test.cpp
    LIBS velmaro_directory velmaro_platform
    LABELS e2e)
add_dependencies(e2e_directory_search velmaro-write-ccache)
