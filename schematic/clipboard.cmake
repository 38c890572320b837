# The sheet drawing's side of the clipboard, paste and delete commands; their tests and the
# fuzz target of the clipboard data.
target_sources(onda_schematic PRIVATE
    JCadClipboard.cpp)

onda_test(schematic_clipboard_tests
    SOURCES tests/EditingKit.h tests/test_clipboard.cpp
    DEPENDS onda_schematic)
if(TARGET schematic_clipboard_tests)
    target_include_directories(schematic_clipboard_tests PRIVATE
        ${PROJECT_SOURCE_DIR}/network/tests ${PROJECT_SOURCE_DIR}/schematic/tests)
endif()

onda_fuzz(fuzz_clipboard
    SOURCES fuzz/fuzz_clipboard.cpp
    DEPENDS onda_schematic)
if(TARGET fuzz_clipboard)
    target_include_directories(fuzz_clipboard PRIVATE
        ${PROJECT_SOURCE_DIR}/network/tests ${PROJECT_SOURCE_DIR}/schematic/tests)
endif()
