# The display's per-frame passes (Google Benchmark), and the whole scene on a shown window: the
# panel and 15 channel stacks fed from a second thread (bench_display_scene, needs Qt).
add_executable(bench_display ${CMAKE_CURRENT_LIST_DIR}/display/DisplayBench.cpp)
target_link_libraries(bench_display PRIVATE kestrel_display benchmark::benchmark)
if(KESTREL_WITH_QT)
  add_executable(bench_display_scene ${CMAKE_CURRENT_LIST_DIR}/display/DisplayScene.cpp)
  target_link_libraries(bench_display_scene PRIVATE kestrel_display_ui Qt6::Widgets)
endif()
