# The channel chain, single thread: input pairs per second for each stream rate and mode.
add_executable(bench_engine ${CMAKE_CURRENT_LIST_DIR}/engine/ChainBench.cpp)
target_link_libraries(bench_engine PRIVATE kestrel_engine benchmark::benchmark)
