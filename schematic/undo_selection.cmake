# The undo actions of the selection, test points and free figures.
target_sources(onda_schematic PRIVATE
    UndoSelezione.h UndoSelezione.cpp)

onda_test(schematic_undo_selezione_tests
    SOURCES tests/EditingKit.h tests/test_undo_selezione.cpp
    DEPENDS onda_schematic)
if(TARGET schematic_undo_selezione_tests)
    target_include_directories(schematic_undo_selezione_tests PRIVATE
        ${PROJECT_SOURCE_DIR}/network/tests ${PROJECT_SOURCE_DIR}/schematic/tests)
endif()
