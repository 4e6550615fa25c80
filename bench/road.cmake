# The whole road under load: 15 channels on 15 sinks of the private sound server, fed by the
# console simulator in its own process (run under scripts/with-test-services.sh).
add_executable(bench_road road/RoadBench.cpp)
target_link_libraries(bench_road PRIVATE kestrel_shell)
add_dependencies(bench_road console-sim)
target_compile_definitions(bench_road PRIVATE KESTREL_CONSOLE_SIM="$<TARGET_FILE:console-sim>")
