# The layers the architecture guide promises, kept by a test: every library and program of the
# program's own folders is written with its sources and the libraries it links straight to, and
# scripts/check-layers.py holds that and every file's includes against the guide's table.

# Every target defined in dir and below, depth first.
function(kestrel_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    kestrel_collect_targets(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Called once at the end of the top-level CMakeLists.txt, when every target exists.
function(kestrel_check_layers)
  kestrel_collect_targets(${PROJECT_SOURCE_DIR} targets)
  set(graph "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
    # Tests, benchmarks and fuzz targets reach into any layer they exercise.
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" OR folder MATCHES "^(tests|bench|fuzz)(/|$)")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT links)
      set(links "")
    endif()
    # One line per target, fields split by tabs, lists by ";".
    string(APPEND graph "${target}\t${type}\t${folder}\t${sources}\t${links}\n")
  endforeach()
  set(graph_file ${PROJECT_BINARY_DIR}/layers/targets.tsv)
  file(WRITE ${graph_file} "${graph}")

  # The python3 a shell would run. FindPython3 would run every candidate interpreter several
  # times to learn its version: where python3 is a wrapper (pyenv's) that took over a minute of
  # the configure step on a busy machine, before anything could be built.
  find_program(KESTREL_PYTHON3 python3 REQUIRED)
  add_test(NAME layers_follow_the_guide
    COMMAND ${KESTREL_PYTHON3} ${PROJECT_SOURCE_DIR}/scripts/check-layers.py
      --source ${PROJECT_SOURCE_DIR} --targets ${graph_file})
  set_tests_properties(layers_follow_the_guide PROPERTIES LABELS core TIMEOUT 60)
endfunction()
