# The project file, the catalogue items it carries and their reconciliation with the installed
# libraries, new and opened projects. Included by the network library's CMakeLists.
target_sources(onda_network PRIVATE
    ProgettoFile.h ProgettoFile.cpp
    ElementiIncorporati.h ElementiIncorporati.cpp
    ProgettoApertura.cpp)

onda_test(network_projfile_tests
    SOURCES
        tests/RecordBytes.h
        tests/SchematicFakes.h
        tests/CatalogoKit.h
        tests/FoglioKit.h
        tests/ProjectKit.h
        tests/ProjectFileKit.h
        tests/test_progetto_file.cpp
        tests/test_elementi_incorporati.cpp
        tests/test_progetto_apertura.cpp
    DEPENDS onda_network)

onda_fuzz(fuzz_project_file SOURCES fuzz/fuzz_project_file.cpp DEPENDS onda_network)
if(TARGET fuzz_project_file)
    target_include_directories(fuzz_project_file PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()

# Saving and opening a generated project of 50 sheets; it builds the project with the tests' kit.
onda_bench(network_project_bench SOURCES bench/bench_progetto.cpp DEPENDS onda_network)
if(TARGET network_project_bench)
    target_include_directories(network_project_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()
