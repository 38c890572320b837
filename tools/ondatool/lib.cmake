# ondatool lib: the shipped catalogue built from its source data (data/catalogue) into the
# library files of the program's data folder, and the dump of a library file.
onda_library(onda_catalogue_tools
    SOURCES
        SymbolMaker.h SymbolMaker.cpp
        CatalogueSource.h CatalogueSource.cpp
    DEPENDS onda_schematic onda_network)
target_sources(ondatool PRIVATE cmd_lib.cpp)
target_link_libraries(ondatool PRIVATE onda_catalogue_tools)

# The library files, generated into the data folder next to the executable whenever the tool
# or the source data change. They are build products, never committed.
set(ONDA_CATALOGUE_SOURCES
    ${PROJECT_SOURCE_DIR}/data/catalogue/QMLib2.json
    ${PROJECT_SOURCE_DIR}/data/catalogue/QMTools.json)
set(ONDA_CATALOGUE_FILES
    ${CMAKE_CURRENT_BINARY_DIR}/data/QMLib2.dat
    ${CMAKE_CURRENT_BINARY_DIR}/data/QMTools.dat)
add_custom_command(
    OUTPUT ${ONDA_CATALOGUE_FILES}
    COMMAND ondatool lib build ${PROJECT_SOURCE_DIR}/data/catalogue ${CMAKE_CURRENT_BINARY_DIR}/data
    DEPENDS ondatool ${ONDA_CATALOGUE_SOURCES}
    COMMENT "Building the shipped library files"
    VERBATIM)
add_custom_target(onda_catalogue_files ALL DEPENDS ${ONDA_CATALOGUE_FILES})

if(ONDA_TESTS)
    # The source reader and its rules in the test process; the command run as a process.
    onda_test(ondatool_lib_tests
        SOURCES tests/test_lib.cpp
        DEPENDS onda_catalogue_tools)
    if(TARGET ondatool_lib_tests)
        target_compile_definitions(ondatool_lib_tests PRIVATE
            ONDATOOL_PATH="$<TARGET_FILE:ondatool>"
            ONDA_CATALOGUE_DIR="${PROJECT_SOURCE_DIR}/data/catalogue")
        add_dependencies(ondatool_lib_tests ondatool)
    endif()
endif()
