# Runs TTOUR.EXE through the generic host command, headless, and checks its
# output and exit code.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/NOTE.TXT "hello from a file")
file(COPY ${PROGRAMS}/TTOUR.EXE ${PROGRAMS}/TCHILD.EXE DESTINATION ${WORK})
execute_process(
  COMMAND ${DOSPC} --frontend=headless --dir=${WORK} ${WORK}/TTOUR.EXE TCHILD.EXE 42
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
foreach(expected
    "file NOTE.TXT 17 bytes: hello from a file"
    "allocated 40000 bytes"
    "ticks in one second: 18"
    "[ 42] run 1"
    "child exit code 42")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing \"${expected}\" in:\n${out}\n${err}")
  endif()
endforeach()
if(NOT code EQUAL 7)
  message(FATAL_ERROR "exit code ${code}, expected 7:\n${out}\n${err}")
endif()
