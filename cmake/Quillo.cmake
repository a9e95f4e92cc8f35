# quillo_library(NAME [DEPS ...]): a static library of every .cpp under the calling folder.
# Sources are globbed so that new files need no edit here; CONFIGURE_DEPENDS re-globs on build.
function(quillo_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  add_dependencies(${name} layering)
endfunction()

# quillo_test(NAME DIR [DEPS ...]): one GoogleTest program of every .cpp under tests/DIR.
function(quillo_test name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;THREADS" ${ARGN})
  quillo_no_thread_list(${name} "${ARG_THREADS}")
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_support GTest::gtest GTest::gtest_main)
  quillo_test_build_options(${name})
  # The source and build folders reach the tests as macros (and the source folder also as
  # an environment variable).
  target_compile_definitions(${name} PRIVATE QUILLO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             QUILLO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  quillo_discover_tests(${name} PROPERTIES ENVIRONMENT "QUILLO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# quillo_discover_tests(NAME [PROPERTIES ...]): the program's tests for CTest. Every test
# program runs whole under ThreadSanitizer as well: every program links the platform, whose
# pool, worker host and process runner start threads and programs, so no suite of it can be
# told apart as one that starts none, and a new suite needs no list to be checked. Its tests
# carry the label "threads" (ctest -L threads runs them in the ThreadSanitizer tree), and the
# program joins the target thread_tests, which is what that tree builds.
function(quillo_discover_tests name)
  cmake_parse_arguments(ARG "" "" "THREADS;PROPERTIES" ${ARGN})
  quillo_no_thread_list(${name} "${ARG_THREADS}")
  if(NOT TARGET thread_tests)
    add_custom_target(thread_tests)
  endif()
  add_dependencies(thread_tests ${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${ARG_PROPERTIES} LABELS threads)
endfunction()

# A test program's call that still names suites that start threads (THREADS) stops the
# configuration: every suite runs under ThreadSanitizer now, and a list would say otherwise.
function(quillo_no_thread_list name threads)
  if(threads)
    message(FATAL_ERROR "${name}: THREADS ${threads}: every test runs under ThreadSanitizer; drop the list")
  endif()
endfunction()

# Test programs compile at -O1 (the libraries keep the build type's flags): most of the
# build's time is spent on tests. Under the sanitizers, whose instrumentation makes optimising
# the tests' own code slow, they compile at -O0 (the libraries under test keep -O1 there).
# Outside a unity build GoogleTest and the standard headers are precompiled. A unity build
# reads them once a batch anyway, where making the precompiled header cost more than it
# saved, and the compiler cache cannot take an object that uses one from another checkout.
function(quillo_test_build_options name)
  if(QUILLO_SANITIZE OR QUILLO_TSAN)
    target_compile_options(${name} PRIVATE -O0)
  else()
    target_compile_options(${name} PRIVATE -O1)
  endif()
  if(NOT CMAKE_UNITY_BUILD)
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <string> <vector> <memory> <functional>)
  endif()
endfunction()

# quillo_ship_help(TARGET): the help pages (resources/help: the two GBK pages and their
# pictures) are copied beside the program, where its help commands look, by the whole build
# (or the target <TARGET>_help) when a page changed since they were last copied.
function(quillo_ship_help target)
  set(help ${PROJECT_SOURCE_DIR}/resources/help)
  file(GLOB pages CONFIGURE_DEPENDS ${help}/*.htm ${help}/images/*)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_help.copied)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${help} $<TARGET_FILE_DIR:${target}>
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${pages}
    COMMENT "Help pages beside ${target}"
    VERBATIM)
  add_custom_target(${target}_help ALL DEPENDS ${stamp})
  add_dependencies(${target}_help ${target})
endfunction()

# quillo_without_gcc_false_alarm(SOURCE... WARNINGS W...): GCC 12 at -O3 reports -Wrestrict,
# -Warray-bounds or -Wstringop-overflow inside std::string's own copying (char_traits.h) once a
# concatenation such as "." + name + ".tmp." or std::string(100, ' ') + text is inlined: a known
# false alarm of GCC 12's string library, with nothing wrong in the code (switching off
# -Warray-bounds alone makes GCC report the same copy as -Wstringop-overflow). The warnings
# named are switched off for the sources named (where they arise) and for GCC only; they keep
# speaking everywhere else.
function(quillo_without_gcc_false_alarm)
  cmake_parse_arguments(ARG "" "" "WARNINGS" ${ARGN})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(TRANSFORM ARG_WARNINGS PREPEND -Wno-)
    set_property(SOURCE ${ARG_UNPARSED_ARGUMENTS} APPEND PROPERTY COMPILE_OPTIONS ${ARG_WARNINGS})
  endif()
endfunction()

# quillo_write_link_lists(FILE): every library and program target of the project, one a line:
# its name, its folder (from the top of the tree) and the libraries it links as CMake holds
# them, tab-separated. The layering check holds each link against the rooms' rules, as it
# does each include. Called once every folder is read; the file is written only when a line
# changed, so that the check does not run again after each configure.
function(quillo_write_link_lists file)
  set(text "")
  set(folders ${PROJECT_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${folder})
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      # Not a library or a program: a custom step. Nor the objects Qt compiles a target's
      # resources into (qt_add_resources), which only that target links.
      get_target_property(qt_resource ${target} _qt_resource_name)
      if(type STREQUAL "UTILITY" OR qt_resource)
        continue()
      endif()
      get_target_property(links ${target} LINK_LIBRARIES)
      get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
      list(APPEND links ${interface})
      list(FILTER links EXCLUDE REGEX "-NOTFOUND$")
      list(REMOVE_DUPLICATES links)
      string(APPEND text "${target}\t${relative}\t${links}\n")
    endforeach()
  endwhile()
  set(old "")
  if(EXISTS ${file})
    file(READ ${file} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${file} "${text}")
  endif()
endfunction()
