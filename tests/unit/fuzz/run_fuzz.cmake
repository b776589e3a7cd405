# Copies the seeds to a scratch corpus, fuzzes for a bounded time and prints the run's robustness row.
file(REMOVE_RECURSE ${WORK})
file(COPY ${SEEDS}/ DESTINATION ${WORK})
if(NOT SECONDS)
  set(SECONDS 30)
endif()
# The fuzzer's output goes to LOG as it comes, so a caller can show its progress.
if(NOT LOG)
  set(LOG ${WORK}.log)
endif()
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 ${WORK}
  RESULT_VARIABLE status OUTPUT_FILE ${LOG} ERROR_FILE ${LOG})
file(READ ${LOG} output)
string(REGEX MATCH "stat::number_of_executed_units: *([0-9]+)" _ "${output}")
set(runs ${CMAKE_MATCH_1})
file(GLOB seeds ${SEEDS}/*)
list(LENGTH seeds seedCount)
if(status EQUAL 0)
  set(seen "${runs} inputs in ${SECONDS} s from ${seedCount} seeds: no crash, leak, UB or slot left set")
else()
  set(seen "stopped with status ${status} after ${runs} inputs")
endif()
# The row first: the log can run to megabytes, more than CTest's record keeps of a test's output.
message("observed: fuzzing | LoadImageSet over mutated PNG bytes (libFuzzer, ASan+UBSan) | ${seen}")
message("${output}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "fuzzer stopped with status ${status}")
endif()
