# Loading channel definitions from any bytes, and writing back what was loaded.
kestrel_fuzzer(fuzz_definitions
  SOURCES FuzzDefinitions.cpp
  DEPENDS kestrel_definitions)
