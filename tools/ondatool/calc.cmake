# ondatool calc: networks described in JSON files built as headless projects from the shipped
# catalogue and calculated; the headless sheet and project that demo-sheet uses as well.
target_sources(ondatool PRIVATE HeadlessProject.h HeadlessProject.cpp cmd_calc.cpp)
target_link_libraries(ondatool PRIVATE onda_schematic onda_network onda_catalogue_tools)

# The example networks, compiled in for the demonstration sheets.
qt_add_resources(ondatool onda_networks
    PREFIX "/networks"
    BASE ${PROJECT_SOURCE_DIR}/data/networks
    FILES
        ${PROJECT_SOURCE_DIR}/data/networks/house.json
        ${PROJECT_SOURCE_DIR}/data/networks/riser.json
        ${PROJECT_SOURCE_DIR}/data/networks/two-sheets.json
        ${PROJECT_SOURCE_DIR}/data/networks/optical.json)

if(ONDA_TESTS)
    # The command run as a process over the shipped catalogue built into the data folder.
    onda_test(ondatool_calc_tests
        SOURCES tests/test_calc.cpp
        DEPENDS Qt6::Core)
    if(TARGET ondatool_calc_tests)
        target_compile_definitions(ondatool_calc_tests PRIVATE
            ONDATOOL_PATH="$<TARGET_FILE:ondatool>"
            ONDATOOL_DATA_DIR="$<TARGET_FILE_DIR:ondatool>/data"
            ONDA_NETWORKS_DIR="${PROJECT_SOURCE_DIR}/data/networks")
        add_dependencies(ondatool_calc_tests ondatool onda_catalogue_files)
    endif()
endif()
