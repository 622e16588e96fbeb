# Runs TOOL with ARGS and checks its exit code (EXPECT_CODE) and that its
# standard error holds EXPECT_TEXT.
execute_process(COMMAND ${TOOL} ${ARGS} RESULT_VARIABLE code ERROR_VARIABLE err OUTPUT_QUIET)
if(NOT code EQUAL EXPECT_CODE)
  message(FATAL_ERROR "exit code ${code}, expected ${EXPECT_CODE}: ${err}")
endif()
string(FIND "${err}" "${EXPECT_TEXT}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "'${EXPECT_TEXT}' not in: ${err}")
endif()
