# cmake -DTOOL=PROGRAM -DNO_ROWS=FILE.json -DUNMARKED=FILE.json -DWORK=DIR -P FileOutputsOfNothing.cmake:
# what the file outputs write, and the tool says, for a report that prints no page (NO_ROWS) and
# for one whose pages hold no text marked for saving (UNMARKED). An archive of no pages is its
# 4-byte header; a text file with nothing to write is an empty file, in place of an old one; a
# PDF of no page is not written, and the tool says so.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run expectResult expectPattern)
    execute_process(COMMAND ${TOOL} ${ARGN} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
    if(NOT result EQUAL expectResult OR NOT "${output}${errors}" MATCHES "${expectPattern}")
        message(FATAL_ERROR "ondatool ${ARGN}: exit ${result}, expected ${expectResult} and '${expectPattern}':\n${output}${errors}")
    endif()
endfunction()

function(expect_bytes file hex)
    if(NOT EXISTS ${file})
        message(FATAL_ERROR "${file} was not written")
    endif()
    file(READ ${file} bytes HEX)
    if(NOT bytes STREQUAL "${hex}")
        message(FATAL_ERROR "${file} holds '${bytes}', expected '${hex}'")
    endif()
endfunction()

file(WRITE ${WORK}/none.raf "an old archive")
run(0 "^archived 0 page\\(s\\) to .*none.raf\n$" report dump ${NO_ROWS} --fixed-metrics --archive ${WORK}/none.raf)
expect_bytes(${WORK}/none.raf "04000000")

foreach(option --text --report-text)
    file(WRITE ${WORK}/none.txt "an old text")
    run(0 "^wrote 0 page\\(s\\), 0 line\\(s\\) to .*none.txt\n$" report dump ${NO_ROWS} --fixed-metrics ${option} ${WORK}/none.txt)
    expect_bytes(${WORK}/none.txt "")
endforeach()

file(WRITE ${WORK}/unmarked.txt "an old text")
run(0 "^wrote [1-9][0-9]* page\\(s\\), 0 line\\(s\\) to .*unmarked.txt\n$"
    report dump ${UNMARKED} --fixed-metrics --text ${WORK}/unmarked.txt)
expect_bytes(${WORK}/unmarked.txt "")

run(1 "the report has no page: nothing was printed, .*none.pdf was not written" report print ${NO_ROWS} --pdf ${WORK}/none.pdf)
if(EXISTS ${WORK}/none.pdf)
    message(FATAL_ERROR "a PDF of no page was written")
endif()
