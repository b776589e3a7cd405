# padwatch_add_test(<target> SOURCES <file>... [LIBS <library>...] [DEFINITIONS <definition>...]
#                   [PREFIX <test prefix>] [LABELS <label>] [TIMEOUT <seconds>]
#                   [DISCOVERY_TIMEOUT <seconds>] [PRE_TEST] [ENVIRONMENT <VAR=value>] [CLASSIC])
#
# A GoogleTest executable with the project's warnings and sanitizer switch, and its tests in CTest
# (gtest_discover_tests): named <prefix><suite>.<case>, with the label (beside the folder's),
# timeout and environment variable given. PRE_TEST lists the tests when CTest runs rather than
# after the build, for a suite whose cases come from files. CLASSIC runs them all once more on
# classic SDL 1.2 as classic.<suite>.<case> (no prefix), labelled classic instead, with the same
# timeout and variable (tests/CMakeLists.txt unpacks the library). One label and one variable only:
# gtest_discover_tests would split a list into separate properties.

# Included by the top-level CMakeLists.txt, so tests/ and bench/ alike see GoogleTest, the
# function and where the classic library is unpacked (its lib/ is what LD_LIBRARY_PATH names).
find_package(GTest REQUIRED)
include(GoogleTest)
set(PADWATCH_CLASSIC_SDL_DIR ${CMAKE_BINARY_DIR}/sdl12-classic)
set(PADWATCH_CLASSIC_LIB_DIR ${PADWATCH_CLASSIC_SDL_DIR}/lib)

function(padwatch_add_test target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "CLASSIC;PRE_TEST" "PREFIX;TIMEOUT;DISCOVERY_TIMEOUT;LABELS;ENVIRONMENT"
    "SOURCES;LIBS;DEFINITIONS")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_SOURCES)
    message(FATAL_ERROR "padwatch_add_test(${target}): no SOURCES, or unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LIBS} GTest::gtest GTest::gtest_main
    padwatch_warnings padwatch_sanitize)
  if(arg_DEFINITIONS)
    target_compile_definitions(${target} PRIVATE ${arg_DEFINITIONS})
  endif()

  set(discovery)
  if(arg_DISCOVERY_TIMEOUT)
    list(APPEND discovery DISCOVERY_TIMEOUT ${arg_DISCOVERY_TIMEOUT})
  endif()
  if(arg_PRE_TEST)
    list(APPEND discovery DISCOVERY_MODE PRE_TEST)
  endif()
  set(timeout)
  if(arg_TIMEOUT)
    set(timeout TIMEOUT ${arg_TIMEOUT})
  endif()
  set(properties ${timeout})
  if(arg_LABELS)
    list(APPEND properties LABELS ${arg_LABELS})
  endif()
  if(arg_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT ${arg_ENVIRONMENT})
  endif()
  if(properties)
    set(properties PROPERTIES ${properties})
  endif()
  gtest_discover_tests(${target} TEST_PREFIX "${arg_PREFIX}" ${discovery} ${properties})

  if(arg_CLASSIC)
    set(variable)
    if(arg_ENVIRONMENT)
      string(REGEX REPLACE "^([^=]*)=" "\\1=set:" modification "${arg_ENVIRONMENT}")
      set(variable ENVIRONMENT_MODIFICATION ${modification})
    endif()
    gtest_discover_tests(${target} TEST_PREFIX classic. TEST_LIST ${target}_classic_tests
      ${discovery}
      PROPERTIES LABELS classic ${timeout} FIXTURES_REQUIRED classic_sdl
      ENVIRONMENT "LD_LIBRARY_PATH=${PADWATCH_CLASSIC_LIB_DIR}" ${variable})
  endif()
endfunction()
