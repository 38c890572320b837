# include(PdfCodes.cmake); pdf_codes(PDF FOLDER PREFIX VAR): renders the PDF's pages at 300 pixels an
# inch into FOLDER (PREFIX-page-N.png) and reads every bar code on them with a bar code reader
# (zbar-tools); VAR becomes the codes read, each page's sorted and ended by the entry "--page--".
cmake_policy(SET CMP0007 NEW)

function(pdf_codes pdf folder prefix var)
    execute_process(COMMAND pdftoppm -r 300 -png ${pdf} ${folder}/${prefix}-page RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "pdftoppm (poppler-utils) could not render ${pdf} (${result})")
    endif()
    file(GLOB pages ${folder}/${prefix}-page*.png)
    list(SORT pages COMPARE NATURAL)
    set(codes "")
    foreach(page ${pages})
        execute_process(COMMAND zbarimg --raw -q ${page} OUTPUT_VARIABLE output ERROR_QUIET RESULT_VARIABLE result)
        if(NOT result EQUAL 0 AND NOT result EQUAL 4) # 4: no code on the page
            message(FATAL_ERROR "zbarimg (zbar-tools) failed on ${page} (${result})")
        endif()
        string(REPLACE "\n" ";" read "${output}")
        list(REMOVE_ITEM read "")
        list(SORT read)
        list(APPEND codes ${read} "--page--")
    endforeach()
    set(${var} "${codes}" PARENT_SCOPE)
endfunction()
