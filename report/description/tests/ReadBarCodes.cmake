# cmake -DTOOL=ondatool -DREPORT=FILE -DEXPECTED=FILE -DWORK=FOLDER -P ReadBarCodes.cmake: prints the
# described report into a PDF, renders its pages at 300 pixels an inch and reads every bar code on
# them back with a bar code reader; fails unless the codes read are those of the expected file
# (one a line, in any order).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${TOOL} report print ${REPORT} --pdf ${WORK}/codes.pdf
                ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "printing ${REPORT} failed (${result}):\n${errors}")
endif()
execute_process(COMMAND pdftoppm -r 300 -png ${WORK}/codes.pdf ${WORK}/page RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "pdftoppm (poppler-utils) could not render the pages (${result})")
endif()
file(GLOB pages ${WORK}/page*.png)
set(read "")
foreach(page ${pages})
    execute_process(COMMAND zbarimg --raw -q ${page} OUTPUT_VARIABLE output ERROR_QUIET RESULT_VARIABLE result)
    if(NOT result EQUAL 0 AND NOT result EQUAL 4) # 4: no code on the page
        message(FATAL_ERROR "zbarimg (zbar-tools) failed on ${page} (${result})")
    endif()
    string(APPEND read "${output}")
endforeach()
string(REPLACE "\n" ";" read "${read}")
list(REMOVE_ITEM read "")
list(SORT read)
file(STRINGS ${EXPECTED} expected)
list(SORT expected)
if(NOT read STREQUAL expected)
    message(FATAL_ERROR "the codes read back differ from ${EXPECTED}:\nread:     ${read}\nexpected: ${expected}")
endif()
file(REMOVE_RECURSE ${WORK})
