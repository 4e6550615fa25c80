# The program's window: the log window under a flood of lines, the status bar's tick, and the
# UI thread's share of a core while connected to the console simulator at 2 MS/s.
if(KESTREL_WITH_QT)
  add_executable(bench_window window/WindowBench.cpp)
  target_link_libraries(bench_window PRIVATE kestrel_shell_ui kestrel_console_sim)
  target_compile_definitions(bench_window PRIVATE QT_NO_KEYWORDS)
endif()
