# ondatool startup: the program's start-up and shut-down, printing each step.
if(NOT TARGET onda_app)
    return()
endif()
target_sources(ondatool PRIVATE cmd_startup.cpp)
target_link_libraries(ondatool PRIVATE onda_app)

# The command run as a process against temporary folders, with the shipped library files.
if(TARGET onda_catalogue_files)
    onda_test(ondatool_startup_tests
        SOURCES ${PROJECT_SOURCE_DIR}/app/tests/test_startup_tool.cpp
        DEPENDS onda_platform)
    if(TARGET ondatool_startup_tests)
        target_compile_definitions(ondatool_startup_tests PRIVATE
            ONDATOOL_PATH="$<TARGET_FILE:ondatool>"
            ONDA_SHIPPED_DATA="$<TARGET_FILE_DIR:ondatool>/data")
        add_dependencies(ondatool_startup_tests ondatool onda_catalogue_files)
    endif()
endif()
