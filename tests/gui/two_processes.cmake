# Two console processes on the same settings, closed at the same instant.
add_executable(velmaro_window_process ${CMAKE_CURRENT_LIST_DIR}/window_process.cpp)
target_link_libraries(velmaro_window_process PRIVATE velmaro_options velmaro_app)
target_include_directories(velmaro_window_process PRIVATE ${CMAKE_CURRENT_LIST_DIR})
velmaro_add_test(NAME gui_two_processes
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/two_processes_test.cpp
    LIBS Qt6::Core
    LABELS gui)
add_dependencies(gui_two_processes velmaro_window_process)
target_compile_definitions(gui_two_processes PRIVATE WINDOW_PROCESS="$<TARGET_FILE:velmaro_window_process>")
