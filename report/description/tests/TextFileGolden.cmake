# cmake -DTOOL=PROGRAM -DREPORT=FILE.json -DOPTIONS="--text;OUT;--text-type;comma" -DOUT=FILE
# -DGOLDEN=FILE -P TextFileGolden.cmake: the report dumped with texts of fixed metrics into a
# text file (OPTIONS name OUT); the file written equals the golden byte for byte.
file(REMOVE ${OUT})
execute_process(COMMAND ${TOOL} report dump ${REPORT} --fixed-metrics ${OPTIONS}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT output MATCHES "^wrote [1-9][0-9]* page")
    message(FATAL_ERROR "writing ${OUT} failed (${result}):\n${output}${errors}")
endif()
file(SHA256 ${OUT} written)
file(SHA256 ${GOLDEN} golden)
if(NOT written STREQUAL golden)
    message(FATAL_ERROR "${OUT} differs from ${GOLDEN}")
endif()
