# ondatool project: project files opened as the program opens them, dumped, calculated on the
# headless sheets of calc.cmake and saved again.
target_sources(ondatool PRIVATE OpenedProject.h OpenedProject.cpp cmd_project.cpp)

if(ONDA_TESTS)
    # The command run as a process over the shipped catalogue built into the data folder, on
    # project files that the test writes with the network model and the tests' drawings.
    onda_test(ondatool_project_tests
        SOURCES tests/test_project.cpp
        DEPENDS onda_network)
    if(TARGET ondatool_project_tests)
        target_include_directories(ondatool_project_tests PRIVATE ${PROJECT_SOURCE_DIR}/network/tests)
        target_compile_definitions(ondatool_project_tests PRIVATE
            ONDATOOL_PATH="$<TARGET_FILE:ondatool>"
            ONDATOOL_DATA_DIR="$<TARGET_FILE_DIR:ondatool>/data")
        add_dependencies(ondatool_project_tests ondatool onda_catalogue_files)
    endif()
endif()
