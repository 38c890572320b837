# cmake -DTOOL=PROGRAM -DREPORT=FILE.json -DWORK=DIR -P DesignRoundTrip.cmake: the described report
# saved as a definition, shown by "report design" over the description's data (photographed and
# closed) and saved again: nothing toggled, the same bytes, though the design view filled in the
# captions of what it shows.
file(MAKE_DIRECTORY ${WORK})
set(definition ${WORK}/report.rtm)
set(again ${WORK}/designed.rtm)
file(REMOVE ${definition} ${again} ${WORK}/design.png)
execute_process(COMMAND ${TOOL} report save ${REPORT} ${definition}
                OUTPUT_VARIABLE saved ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "saving ${REPORT} failed (${result}):\n${saved}${errors}")
endif()
execute_process(COMMAND ${TOOL} report design ${definition} --data ${REPORT} --shot ${WORK}/design.png --save ${again}
                OUTPUT_VARIABLE designed ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS ${again} OR NOT EXISTS ${WORK}/design.png)
    message(FATAL_ERROR "report design failed (${result}):\n${designed}${errors}")
endif()
file(READ ${definition} before HEX)
file(READ ${again} after HEX)
if(NOT before STREQUAL after)
    message(FATAL_ERROR "the definition saved from the design differs: ${definition}, ${again}")
endif()
