# cmake -DTOOL=PROGRAM -DARGS="A;B" -DGOLDEN=FILE -P CompareOutput.cmake: runs the program with
# the arguments and fails unless it exits with 0 and its standard output equals the golden file
# byte for byte.
execute_process(COMMAND ${TOOL} ${ARGS} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TOOL} ${ARGS} failed (${result}):\n${errors}")
endif()
file(READ ${GOLDEN} golden)
if(NOT output STREQUAL golden)
    message(FATAL_ERROR "the output differs from ${GOLDEN}:\n${output}")
endif()
