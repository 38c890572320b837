# ondatool text: the localised texts by number.
target_sources(ondatool PRIVATE cmd_text.cpp)

# The command end to end, run as a process with its own data folder.
onda_test(ondatool_text_tests
    SOURCES ${PROJECT_SOURCE_DIR}/foundation/tests/test_locale_tool.cpp
    DEPENDS Qt6::Core)
if(TARGET ondatool_text_tests)
    target_compile_definitions(ondatool_text_tests PRIVATE ONDATOOL_PATH="$<TARGET_FILE:ondatool>")
    add_dependencies(ondatool_text_tests ondatool)
endif()
