# The console link's handling of what arrives from the network: datagrams and control frames.
kestrel_fuzzer(fuzz_console_datagram
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ConsoleDatagramFuzzer.cpp
  DEPENDS kestrel_console)
kestrel_fuzzer(fuzz_console_frames
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ConsoleFrameFuzzer.cpp
  DEPENDS kestrel_console)
