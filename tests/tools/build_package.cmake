# `cmake --build BUILD_DIR --target package`, which must write PACKAGE.
file(REMOVE "${PACKAGE}")
execute_process(COMMAND ${CMAKE_COMMAND} --build "${BUILD_DIR}" --target package RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building the package failed: ${result}")
endif()
if(NOT EXISTS "${PACKAGE}")
  message(FATAL_ERROR "the package build did not write ${PACKAGE}")
endif()
