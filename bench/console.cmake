# The UDP listener with Data Main's hand-over against the console simulator: 10 MS/s, 24-bit.
add_executable(bench_console ${CMAKE_CURRENT_LIST_DIR}/console/StreamBench.cpp)
target_link_libraries(bench_console PRIVATE kestrel_console kestrel_console_sim kestrel_engine
                                            benchmark::benchmark)
