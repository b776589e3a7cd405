# padwatch_add_test(<target> SOURCES <file>... [LIBS <library>...] [DEFINITIONS <definition>...]
#                   [PREFIX <test prefix>] [LABELS <label>] [TIMEOUT <seconds>]
#                   [DISCOVERY_TIMEOUT <seconds>] [DATA <folder>...] [ENVIRONMENT <VAR=value>]
#                   [CLASSIC] [SLOW <regex>])
# padwatch_add_test(<name> COMMAND <argument>... [LABELS <label>] [TIMEOUT <seconds>]
#                   [ENVIRONMENT <VAR=value>] [PROPERTIES <property> <value>...] [CLASSIC])
#
# A GoogleTest executable with the project's warnings and sanitizer switch, and its tests in CTest
# (gtest_discover_tests): named <prefix><suite>.<case>, with the label (beside the folder's),
# timeout and environment variable given. DATA names the folders a suite reads its cases from when it
# lists them: its tests are then listed when CTest runs (ctest -N too), anew whenever a file there
# was added, removed or edited since the last listing, with no build between. CLASSIC runs them all once more on
# classic SDL 1.2 as classic.<suite>.<case> (no prefix), labelled classic instead, with the same
# timeout and variable (tests/CMakeLists.txt unpacks the library). One label and one variable only:
# gtest_discover_tests would split a list into separate properties. SLOW labels the cases whose
# <suite>.<case> matches the regex slow as well, in both runs (the everyday run leaves them out).
#
# With COMMAND instead of SOURCES, one test of a script or command named <name>, with the label,
# timeout, variable and further test properties given; CLASSIC runs it once more as classic.<name>,
# as a suite's runs are: the classic library first on LD_LIBRARY_PATH, labelled classic instead,
# needing the classic_sdl fixture, with the same timeout, variable and properties.

# Included by the top-level CMakeLists.txt, so tests/ and bench/ alike see GoogleTest, the
# function and where the classic library is unpacked (its lib/ is what LD_LIBRARY_PATH names).
find_package(GTest REQUIRED)
include(GoogleTest)
set(PADWATCH_CLASSIC_SDL_DIR ${CMAKE_BINARY_DIR}/sdl12-classic)
set(PADWATCH_CLASSIC_LIB_DIR ${PADWATCH_CLASSIC_SDL_DIR}/lib)

function(padwatch_add_test target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "CLASSIC" "PREFIX;TIMEOUT;DISCOVERY_TIMEOUT;LABELS;ENVIRONMENT;SLOW"
    "SOURCES;LIBS;DEFINITIONS;DATA;COMMAND;PROPERTIES")
  if(arg_COMMAND)
    if(arg_UNPARSED_ARGUMENTS OR arg_SOURCES OR arg_LIBS OR arg_DEFINITIONS OR arg_DATA OR arg_PREFIX
       OR arg_DISCOVERY_TIMEOUT OR arg_SLOW)
      message(FATAL_ERROR "padwatch_add_test(${target} COMMAND): only LABELS, TIMEOUT, ENVIRONMENT, PROPERTIES "
        "and CLASSIC go with a command ${arg_UNPARSED_ARGUMENTS}")
    endif()
    padwatch_command_runs(${target} "${arg_COMMAND}" "${arg_LABELS}" "${arg_TIMEOUT}" "${arg_ENVIRONMENT}"
      "${arg_PROPERTIES}" ${arg_CLASSIC})
    return()
  endif()
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_SOURCES OR arg_PROPERTIES)
    message(FATAL_ERROR "padwatch_add_test(${target}): no SOURCES, PROPERTIES without COMMAND, or unknown "
      "arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LIBS} GTest::gtest GTest::gtest_main
    padwatch_warnings padwatch_sanitize)
  if(arg_DEFINITIONS)
    target_compile_definitions(${target} PRIVATE ${arg_DEFINITIONS})
  endif()

  # No TEST_PREFIX at all rather than an empty one: CMake 3.31 warns of an empty value (CMP0174).
  set(prefix)
  if(arg_PREFIX)
    set(prefix TEST_PREFIX ${arg_PREFIX})
  endif()
  set(discovery)
  if(arg_DISCOVERY_TIMEOUT)
    list(APPEND discovery DISCOVERY_TIMEOUT ${arg_DISCOVERY_TIMEOUT})
  endif()
  if(arg_DATA)
    list(APPEND discovery DISCOVERY_MODE PRE_TEST)
    padwatch_list_anew(${target} "${arg_DATA}")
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
  gtest_discover_tests(${target} ${prefix} ${discovery} ${properties})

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

  if(arg_SLOW)
    padwatch_label_slow(${target} "${arg_PREFIX}" "${arg_SLOW}" "${arg_LABELS}" ${arg_CLASSIC})
  endif()
endfunction()

# A command's test and, with classic set, its run on classic SDL 1.2: the classic library's lib/
# first on LD_LIBRARY_PATH, the classic label instead of the one given, after the fixture that
# unpacks it.
function(padwatch_command_runs name command label timeout variable properties classic)
  set(runs ${name})
  if(classic)
    list(APPEND runs classic.${name})
  endif()
  foreach(run IN LISTS runs)
    add_test(NAME ${run} COMMAND ${command})
    if(properties)
      set_tests_properties(${run} PROPERTIES ${properties})
    endif()
    if(timeout)
      set_tests_properties(${run} PROPERTIES TIMEOUT ${timeout})
    endif()
    if(variable)
      set_property(TEST ${run} APPEND PROPERTY ENVIRONMENT "${variable}")
    endif()
  endforeach()
  if(label)
    set_property(TEST ${name} APPEND PROPERTY LABELS ${label})
  endif()
  if(classic)
    set_property(TEST classic.${name} APPEND PROPERTY LABELS classic)
    set_property(TEST classic.${name} APPEND PROPERTY FIXTURES_REQUIRED classic_sdl)
    set_property(TEST classic.${name} APPEND PROPERTY ENVIRONMENT "LD_LIBRARY_PATH=${PADWATCH_CLASSIC_LIB_DIR}")
  endif()
endfunction()

# GoogleTest's PRE_TEST listing is redone only when the executable is newer than the list it keeps:
# a file CTest includes ahead of that one drops the kept lists (<target>[<n>]_tests.cmake) when a
# file of the folders, or a folder itself (a file added or removed), is newer.
function(padwatch_list_anew target folders)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_data.cmake")
  file(WRITE "${script}"
    "file(GLOB lists \"${CMAKE_CURRENT_BINARY_DIR}/${target}*_tests.cmake\")\n"
    "list(FILTER lists INCLUDE REGEX [==[/${target}\\[[0-9]+\\]_tests\\.cmake$]==])\n"
    "set(folders [==[${folders}]==])\n"
    "foreach(folder IN LISTS folders)\n"
    "  file(GLOB data LIST_DIRECTORIES true \"\${folder}/*\")\n"
    "  foreach(list IN LISTS lists)\n"
    "    foreach(file IN ITEMS \"\${folder}\" \${data})\n"
    "      if(EXISTS \"\${list}\" AND NOT \"\${list}\" IS_NEWER_THAN \"\${file}\")\n"
    "        file(REMOVE \"\${list}\")\n"
    "      endif()\n"
    "    endforeach()\n"
    "  endforeach()\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# The second label goes on once CTest has read the discovered cases: a file it includes after
# them, matching the lists gtest_discover_tests leaves (<target>_TESTS, <target>_classic_tests).
function(padwatch_label_slow target prefix regex labels classic)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_slow.cmake")
  file(WRITE "${script}" "")
  list(APPEND labels slow)
  padwatch_slow_block("${script}" ${target}_TESTS "${prefix}" "${regex}" "${labels}")
  if(classic)
    padwatch_slow_block("${script}" ${target}_classic_tests classic. "${regex}" "classic;slow")
  endif()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

function(padwatch_slow_block script list prefix regex labels)
  string(REPLACE "." "\\." prefix "${prefix}")
  file(APPEND "${script}"
    "foreach(test IN LISTS ${list})\n"
    "  if(test MATCHES [==[^${prefix}(${regex})]==])\n"
    "    set_tests_properties(\${test} PROPERTIES LABELS [==[${labels}]==])\n"
    "  endif()\n"
    "endforeach()\n")
endfunction()
