# The sheet drawing's part in the editing of cable paths, and the tests of the sheet's cable
# topology on real drawings.
target_sources(onda_schematic PRIVATE
    JCadTopologia.cpp)

onda_test(schematic_topology_tests
    SOURCES
        tests/EditingKit.h
        tests/test_topologia.cpp
    DEPENDS onda_schematic)
if(TARGET schematic_topology_tests)
    target_include_directories(schematic_topology_tests PRIVATE
        ${PROJECT_SOURCE_DIR}/network/tests ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()
