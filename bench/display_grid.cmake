# The channel grid's own work on the user-interface thread: slicing the spectrum for 15 panes,
# applying a set, and a pane command's save of the definitions file.
add_executable(bench_display_grid ${CMAKE_CURRENT_LIST_DIR}/display_grid/GridBench.cpp)
target_link_libraries(bench_display_grid PRIVATE kestrel_display benchmark::benchmark)
