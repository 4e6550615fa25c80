# Documents from the network and from files, and text written into documents.
kestrel_fuzzer(fuzz_xml SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/XmlFuzzer.cpp DEPENDS kestrel_core)
