# cmake -DTOOL=PROGRAM -DREPORT=FILE.json -DOPTIONS="--text;OUT;--text-type;comma" -DOUT=FILE
# -DGOLDEN=FILE -P TextFileGolden.cmake: the report dumped with texts of fixed metrics into a
# text file (OPTIONS name OUT); the file written equals the golden byte for byte.
# With -DVIA_ARCHIVE=FILE.raf the report is printed into that archive first, and the archive is
# what writes the text file; with -DVIA_DEFINITION=FILE.rtm the report is saved as that
# definition, which is printed over the report's data.
file(REMOVE ${OUT})
set(data)
if(VIA_DEFINITION)
    file(REMOVE ${VIA_DEFINITION})
    execute_process(COMMAND ${TOOL} report save ${REPORT} ${VIA_DEFINITION}
                    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "saving ${REPORT} as a definition failed (${result}):\n${output}${errors}")
    endif()
    set(data --data ${REPORT})
    set(REPORT ${VIA_DEFINITION})
endif()
if(VIA_ARCHIVE)
    file(REMOVE ${VIA_ARCHIVE})
    execute_process(COMMAND ${TOOL} report dump ${REPORT} --fixed-metrics --archive ${VIA_ARCHIVE}
                    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "archiving ${REPORT} failed (${result}):\n${output}${errors}")
    endif()
    set(REPORT ${VIA_ARCHIVE})
endif()
execute_process(COMMAND ${TOOL} report dump ${REPORT} ${data} --fixed-metrics ${OPTIONS}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT output MATCHES "^wrote [1-9][0-9]* page")
    message(FATAL_ERROR "writing ${OUT} failed (${result}):\n${output}${errors}")
endif()
file(SHA256 ${OUT} written)
file(SHA256 ${GOLDEN} golden)
if(NOT written STREQUAL golden)
    message(FATAL_ERROR "${OUT} differs from ${GOLDEN}")
endif()
