# Warnings and sanitizers shared by every target of the project.
add_library(numerel_options INTERFACE)
target_compile_options(numerel_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Wunused -Woverloaded-virtual -Wconversion -Wno-sign-conversion
  -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)

# The sanitizer builds exist to run the tests: their reports need file and line, which line
# tables give (-g1), not the types and variables of full debug information, which made most of
# their object files and link time. lld links them in half the time of ld.bfd.
set(NUMEREL_SANITIZER_DEBUG_INFO -g1 CACHE STRING
    "Debug information of the sanitizer builds (-g for a debugger's view of variables)")
if(NUMEREL_SANITIZE OR NUMEREL_TSAN OR NUMEREL_FUZZ)
  add_compile_options(${NUMEREL_SANITIZER_DEBUG_INFO})
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld NUMEREL_HAS_LLD)
  if(NUMEREL_HAS_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# The sanitizer and fuzz presets compile each target's sources in batches (CMAKE_UNITY_BUILD),
# which parses the large headers (GoogleTest, Qt, protobuf, spdlog) once a batch instead of once
# a file. A few constants are file-local in many sources under the same name (the log target of
# each file, the limits of the ImageMagick runs, the tables of each wizard page): in a batch they
# are renamed after the file that defines them. Other clashing sources leave the batches
# (SKIP_UNITY_BUILD_INCLUSION beside their target).
set(CMAKE_UNITY_BUILD_UNIQUE_ID NUMEREL_UNITY_FILE)
# A batch includes its sources by absolute path, so __FILE__ (every GoogleTest assertion) named
# the clone, and no other clone found the compile in ccache: it names the source from the root.
if(CMAKE_UNITY_BUILD)
  add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
endif()
set(NUMEREL_UNITY_FILE_LOCAL_NAMES kTarget kOutputLimit kNameDraws kControls kAnchors kPageKeys
    kMax ToolOut)
set(numerel_unity_before [[
#define NUMEREL_UNITY_JOIN2(name, file) name##_##file
#define NUMEREL_UNITY_JOIN(name, file) NUMEREL_UNITY_JOIN2(name, file)]])
set(numerel_unity_after "")
foreach(name IN LISTS NUMEREL_UNITY_FILE_LOCAL_NAMES)
  string(APPEND numerel_unity_before
         "\n#define ${name} NUMEREL_UNITY_JOIN(${name}, NUMEREL_UNITY_FILE)")
  string(APPEND numerel_unity_after "#undef ${name}\n")
endforeach()

# Gives every target below `dir` the renames above.
function(numerel_unity_renames dir)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UTILITY")
      set_target_properties(${target} PROPERTIES
        UNITY_BUILD_CODE_BEFORE_INCLUDE "${numerel_unity_before}"
        UNITY_BUILD_CODE_AFTER_INCLUDE "${numerel_unity_after}")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    numerel_unity_renames(${subdir})
  endforeach()
endfunction()

if(NUMEREL_SANITIZE)
  set(numerel_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  add_compile_options(${numerel_sanitizers})
  add_link_options(-fsanitize=address,undefined)
endif()

# Qt is not built with ThreadSanitizer: the tsan test preset leaves what Qt's own code does
# with memory unjudged (ignore_noninstrumented_modules), and numdesk/src/messages/thread_handover
# shows the sanitizer our hand-overs through Qt's event queue.
if(NUMEREL_TSAN)
  if(NUMEREL_SANITIZE)
    message(FATAL_ERROR "ThreadSanitizer and AddressSanitizer cannot share a build")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  # protobuf's headers give a map field two more members under ThreadSanitizer, which the
  # system's uninstrumented library does not have: with them, reading any map by reflection
  # reads past its end. libstdc++ is told by its own macro, and our annotations ask
  # NUMEREL_TSAN.
  add_compile_options(-U__SANITIZE_THREAD__)
  add_compile_definitions(_GLIBCXX_TSAN=1 NUMEREL_TSAN=1)
endif()

if(NUMEREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz targets need clang (libFuzzer)")
  endif()
  # libstdc++ 12 hides <expected> from clang, which under-reports its (sufficient) concepts
  # support; clang 16 has everything <expected> needs.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -D__cpp_concepts=202002L -Wno-macro-redefined)
  add_link_options(-fsanitize=address,undefined)
  # What the fuzz stage builds: the fuzz targets and the libraries below them, no programs.
  add_custom_target(fuzz_targets)
endif()

# Adds a libFuzzer target fuzz_<name> from <name>_fuzzer.cpp; scripts/fuzz.sh runs every one.
function(numerel_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(fuzz_${name} ${ARG_SOURCES})
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBRARIES})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_targets fuzz_${name})
endfunction()

# The CTest labels of a test program's tests: THREADED ones also run in the ThreadSanitizer build.
function(numerel_test_labels out threaded)
  if(threaded)
    set(${out} LABELS threads PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# Helper sources that several test programs list (fixtures) are compiled once, into the object
# library `name`: a test program that lists one of them links the library in its place. It
# lists every shared source it needs, since objects are not linked through another library.
function(numerel_share_test_sources name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_LIBRARIES} PRIVATE numerel_options)
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(path ${source} ABSOLUTE)
    set_property(GLOBAL PROPERTY "NUMEREL_SHARED_TEST_SOURCE:${path}" ${name})
  endforeach()
endfunction()

# Adds the test program `name` built from SOURCES, shared ones through their libraries.
function(numerel_add_test_executable name)
  add_executable(${name})
  foreach(source IN LISTS ARGN)
    get_filename_component(path ${source} ABSOLUTE)
    get_property(shared GLOBAL PROPERTY "NUMEREL_SHARED_TEST_SOURCE:${path}")
    if(shared)
      target_link_libraries(${name} PRIVATE ${shared})
    else()
      target_sources(${name} PRIVATE ${source})
    endif()
  endforeach()
endfunction()

# Adds a GoogleTest executable built from the given sources and registers its tests with CTest.
# THREADED marks tests of code that runs on several threads (see numerel_test_labels).
function(numerel_add_test name)
  cmake_parse_arguments(ARG "THREADED" "" "SOURCES;LIBRARIES" ${ARGN})
  numerel_add_test_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} numerel_test_main numerel_options)
  numerel_test_labels(labels "${ARG_THREADED}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "NUMEREL_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ${labels})
endfunction()
