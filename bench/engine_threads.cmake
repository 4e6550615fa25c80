# Data Main on its own thread: CPU per second of stream for the spectrum and the fan-out.
add_executable(bench_engine_threads ${CMAKE_CURRENT_LIST_DIR}/engine_threads/DataMainBench.cpp)
target_link_libraries(bench_engine_threads PRIVATE kestrel_engine benchmark::benchmark)
