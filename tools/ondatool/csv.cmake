# ondatool csv: a project file's bill of materials exported as a CSV file.
target_sources(ondatool PRIVATE cmd_csv.cpp)

if(ONDA_TESTS)
    # The command run as a process over the shipped catalogue built into the data folder, on a
    # project file that the test writes with the network model and the tests' drawings; its
    # output compared byte for byte with the golden files of tests/data.
    onda_test(ondatool_csv_tests
        SOURCES tests/test_csv.cpp
        DEPENDS onda_network)
    if(TARGET ondatool_csv_tests)
        target_include_directories(ondatool_csv_tests PRIVATE ${PROJECT_SOURCE_DIR}/network/tests)
        target_compile_definitions(ondatool_csv_tests PRIVATE
            ONDATOOL_PATH="$<TARGET_FILE:ondatool>"
            ONDATOOL_DATA_DIR="$<TARGET_FILE_DIR:ondatool>/data"
            ONDA_CSV_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
        add_dependencies(ondatool_csv_tests ondatool onda_catalogue_files)
    endif()
endif()
