velmaro_add_test(NAME unit_directory
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/query_texts_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/adsi_query_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ou_tree_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/directory_client_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/discovery_test.cpp
    LIBS velmaro_directory
    LABELS unit)
