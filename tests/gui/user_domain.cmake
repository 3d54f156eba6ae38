velmaro_add_test(NAME gui_user_domain
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/user_domain_test.cpp
    LIBS velmaro_app
    LABELS gui)
