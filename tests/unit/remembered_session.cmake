velmaro_add_test(NAME unit_remembered_session
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/remembered_session_test.cpp
    LIBS velmaro_remembered
    LABELS unit)
