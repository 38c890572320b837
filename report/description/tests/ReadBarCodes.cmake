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
include(${CMAKE_CURRENT_LIST_DIR}/PdfCodes.cmake)
pdf_codes(${WORK}/codes.pdf ${WORK} page read)
list(REMOVE_ITEM read "--page--")
list(SORT read)
file(STRINGS ${EXPECTED} expected)
list(SORT expected)
if(NOT read STREQUAL expected)
    message(FATAL_ERROR "the codes read back differ from ${EXPECTED}:\nread:     ${read}\nexpected: ${expected}")
endif()
file(REMOVE_RECURSE ${WORK})
