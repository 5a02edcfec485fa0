# The saved fuzz inputs, replayed as ordinary tests: one executable per fuzz target,
# built with the compiler of the rest of the tree and linked with tolvcore, and one
# test that feeds it every file of the target's corpus. Included from
# tests/CMakeLists.txt; needs neither clang nor TOLV_FUZZ.
set(TOLV_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
include(${TOLV_FUZZ_DIR}/targets.cmake)

foreach(name IN LISTS TOLV_FUZZ_TARGETS)
  add_executable(replay_${name} ${TOLV_FUZZ_DIR}/${name}_fuzz.cc ${TOLV_FUZZ_DIR}/replay_main.cc)
  target_link_libraries(replay_${name} PRIVATE tolvcore)
  target_compile_options(replay_${name} PRIVATE ${TOLV_WARNINGS})
  add_test(NAME fuzz_replay_${name}
           COMMAND replay_${name} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
endforeach()
