# The undo actions of the cable topology: cables, segments and nodes.
target_sources(onda_schematic PRIVATE
    UndoCavi.h UndoCavi.cpp)

onda_test(schematic_undo_cables_tests
    SOURCES
        tests/EditingKit.h
        tests/test_undo_cavi.cpp
    DEPENDS onda_schematic)
if(TARGET schematic_undo_cables_tests)
    target_include_directories(schematic_undo_cables_tests PRIVATE
        ${PROJECT_SOURCE_DIR}/network/tests ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()
