# cmake -DTOOL=PROGRAM -DREPORT=FILE.json -DWORK=DIR -P ArchiveRoundTrip.cmake: the report dumped,
# then printed into an archive and the archive dumped (texts of fixed metrics throughout): the two
# dumps are equal, bar codes, outline and rich text included, and the archive's raw dump reads.
file(MAKE_DIRECTORY ${WORK})
set(archive ${WORK}/report.raf)
file(REMOVE ${archive})
execute_process(COMMAND ${TOOL} report dump ${REPORT} --fixed-metrics
                OUTPUT_VARIABLE direct ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "dump of ${REPORT} failed (${result}):\n${errors}")
endif()
execute_process(COMMAND ${TOOL} report dump ${REPORT} --fixed-metrics --archive ${archive}
                OUTPUT_VARIABLE archived ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT archived MATCHES "^archived [1-9][0-9]* page")
    message(FATAL_ERROR "archiving ${REPORT} failed (${result}):\n${archived}${errors}")
endif()
execute_process(COMMAND ${TOOL} report dump ${archive} --fixed-metrics
                OUTPUT_VARIABLE fromArchive ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "dump of the archive failed (${result}):\n${errors}")
endif()
if(NOT direct STREQUAL fromArchive)
    file(WRITE ${WORK}/direct.txt "${direct}")
    file(WRITE ${WORK}/archive.txt "${fromArchive}")
    message(FATAL_ERROR "the archive's dump differs from the report's: ${WORK}/direct.txt, ${WORK}/archive.txt")
endif()
execute_process(COMMAND ${TOOL} report raf-dump ${archive}
                OUTPUT_VARIABLE raw ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT raw MATCHES "^DataOffset [0-9]+\npages [1-9]")
    message(FATAL_ERROR "raf-dump failed (${result}):\n${errors}")
endif()
