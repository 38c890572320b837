# The picture of the selection that an object template carries, and the templates on sheets
# with their real drawings. Included by the schematic library's CMakeLists.
target_sources(onda_schematic PRIVATE
    JCadTemplate.cpp)

onda_test(schematic_templates_tests
    SOURCES
        tests/EditingKit.h
        tests/test_template.cpp
    DEPENDS onda_schematic)
if(TARGET schematic_templates_tests)
    target_include_directories(schematic_templates_tests PRIVATE
        ${PROJECT_SOURCE_DIR}/network/tests ${PROJECT_SOURCE_DIR}/schematic/tests)
endif()

onda_fuzz(fuzz_template SOURCES fuzz/fuzz_template.cpp DEPENDS onda_schematic)
if(TARGET fuzz_template)
    target_include_directories(fuzz_template PRIVATE
        ${PROJECT_SOURCE_DIR}/network/tests ${PROJECT_SOURCE_DIR}/schematic/tests)
endif()
