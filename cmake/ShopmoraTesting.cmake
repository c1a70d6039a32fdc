# GoogleTest, and shopmora_add_test(), which declares a test program and its ctest test in one line:
#
#   shopmora_add_test(<name> [SOURCES <files>...] [LIBS <targets>...] [RESOURCE_LOCK <locks>...])
#
# SOURCES defaults to <name>.cpp. Tests that start the launcher on its fixed port take
# RESOURCE_LOCK port19743, so that a parallel ctest run never starts two at once.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest CONFIG QUIET)
endif()
if(NOT TARGET GTest::gtest_main)
  # Built from Debian's sources (libgtest-dev), e.g. by a cross compiler.
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
  if(NOT TARGET GTest::gtest_main)  # googletest 1.12 defines it itself
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()

function(shopmora_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;RESOURCE_LOCK" ${ARGN})
  if(NOT ARG_SOURCES)
    set(ARG_SOURCES "${name}.cpp")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest_main ${ARG_LIBS})
  shopmora_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(CMAKE_CROSSCOMPILING AND WIN32)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine)  # tests/windows/CMakeLists.txt
  endif()
  if(ARG_RESOURCE_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
  endif()
endfunction()
