# cmake -DTOOL=ondatool -DREPORT=FILE.json -DWORK=FOLDER -P ArchivePrintsAlike.cmake: the described
# report printed into a PDF, and printed into an archive whose pages are then printed into a PDF:
# both PDFs give the same text (pdftotext, in the layout) and the same bar codes read back from
# their pages rendered at 300 pixels an inch (zbarimg), page by page.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run what)
    execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${what} failed (${result}):\n${output}${errors}")
    endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/PdfCodes.cmake)

# The PDF's text (in the layout) and its codes, page by page.
function(read_pdf pdf prefix textVar codesVar)
    run("pdftotext (poppler-utils) of ${pdf}" pdftotext -layout ${pdf} ${WORK}/${prefix}.txt)
    file(READ ${WORK}/${prefix}.txt text)
    pdf_codes(${pdf} ${WORK} ${prefix} codes)
    set(${textVar} "${text}" PARENT_SCOPE)
    set(${codesVar} "${codes}" PARENT_SCOPE)
endfunction()

run("printing ${REPORT}" ${TOOL} report print ${REPORT} --pdf ${WORK}/report.pdf)
run("archiving ${REPORT}" ${TOOL} report print ${REPORT} --archive ${WORK}/report.raf)
run("printing the archive" ${TOOL} report print ${WORK}/report.raf --pdf ${WORK}/archive.pdf)
read_pdf(${WORK}/report.pdf report reportText reportCodes)
read_pdf(${WORK}/archive.pdf archive archiveText archiveCodes)
if(reportText STREQUAL "")
    message(FATAL_ERROR "the report's PDF holds no text")
endif()
if(NOT reportText STREQUAL archiveText)
    message(FATAL_ERROR "the archive's PDF text differs from the report's: ${WORK}/report.txt, ${WORK}/archive.txt")
endif()
if(NOT reportCodes STREQUAL archiveCodes)
    message(FATAL_ERROR "the archive's PDF codes differ from the report's:\nreport:\n${reportCodes}archive:\n${archiveCodes}")
endif()
file(REMOVE_RECURSE ${WORK})
