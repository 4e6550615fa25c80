# One static library per subsystem folder; the sources are listed in each folder. RESOURCES
# (.qrc files) are compiled apart, in an object library that depends on nothing: a generated
# source of the library itself would wait, as Ninja orders them, for every library it links to be
# built, and with it every file of the library, so that the widget libraries were built one after
# another.
function(kestrel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;RESOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  if(ARG_RESOURCES)
    add_library(${name}_resources OBJECT ${ARG_RESOURCES})
    target_link_libraries(${name}_resources PRIVATE Qt6::Core)
    set_target_properties(${name}_resources PROPERTIES AUTOMOC OFF)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:${name}_resources>)
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} Threads::Threads)
endfunction()

# A GoogleTest program registered with CTest. LABELS group tests (core, dsp, net, audio, ...).
function(kestrel_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main GTest::gmock)
  # A test program's files are compiled a few at a time as one: most of each file's compile time
  # is parsing the same GoogleTest and Qt headers.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${KESTREL_UNITY_TESTS} UNITY_BUILD_BATCH_SIZE 16)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 600)
  # Tests that play into the private sound server's sinks never run at the same time; nor do
  # tests that use the private keyring (some stop it to see it not answer).
  if("audio" IN_LIST ARG_LABELS)
    set_property(TEST ${name} APPEND PROPERTY RESOURCE_LOCK sound_server)
  endif()
  if("keyring" IN_LIST ARG_LABELS)
    set_property(TEST ${name} APPEND PROPERTY RESOURCE_LOCK keyring)
  endif()
endfunction()

# The cases of a test program that judge sound in real time (a list of GoogleTest names) run as a
# test of their own, labelled "alone": one at a time, with the builds that scripts/test.sh runs
# behind the tests held, so that a crowded machine does not make them skip their judgement. The
# program's other cases keep sharing the machine.
function(kestrel_judged_alone name)
  cmake_parse_arguments(ARG "" "" "CASES" ${ARGN})
  list(JOIN ARG_CASES ":" cases)
  get_test_property(${name} LABELS labels)
  get_test_property(${name} ENVIRONMENT environment)
  get_test_property(${name} RESOURCE_LOCK locks)
  add_test(NAME ${name}_judged COMMAND ${name} --gtest_filter=${cases})
  set_tests_properties(${name}_judged PROPERTIES LABELS "${labels};alone" TIMEOUT 600 RUN_SERIAL TRUE)
  if(environment)
    set_tests_properties(${name}_judged PROPERTIES ENVIRONMENT "${environment}")
  endif()
  if(locks)
    set_tests_properties(${name}_judged PROPERTIES RESOURCE_LOCK "${locks}")
  endif()
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "GTEST_FILTER=-${cases}")
endfunction()

# A test of widgets: a GoogleTest program that runs on Qt's offscreen platform, without a display.
# Its main() is the test's own (it builds the QApplication).
function(kestrel_qt_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;LABELS" ${ARGN})
  kestrel_test(${name} SOURCES ${ARG_SOURCES} DEPENDS ${ARG_DEPENDS} Qt6::Widgets Qt6::Test
    LABELS gui ${ARG_LABELS})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# A smoke test on a real X server: scripts/with-test-services.sh starts Xvfb and names its display
# in KESTREL_TEST_DISPLAY; the test skips itself when that is not set.
function(kestrel_xvfb_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;LABELS" ${ARGN})
  kestrel_test(${name} SOURCES ${ARG_SOURCES} DEPENDS ${ARG_DEPENDS} Qt6::Widgets Qt6::Test
    LABELS gui xvfb ${ARG_LABELS})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb")
  set_property(TEST ${name} APPEND PROPERTY RESOURCE_LOCK xvfb_display)
endfunction()
