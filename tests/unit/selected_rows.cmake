# The grid's selected rows as the actions read them, and the mailboxes the move dialog is given.
velmaro_add_test(NAME unit_selected_rows
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/selected_rows_test.cpp
    LIBS velmaro_queries velmaro_move velmaro_actions
    LABELS unit)
