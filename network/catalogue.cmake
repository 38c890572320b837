# Catalogue items (devices and cables), the library file with its group tree, and the loaded
# libraries with their searches. Included by the network library's CMakeLists.
target_sources(onda_network PRIVATE
    ImmagineSimbolo.h ImmagineSimbolo.cpp
    CatalogoArticolo.h CatalogoArticolo.cpp
    CatalogoDispositivi.h CatalogoDispositivi.cpp
    CatalogoCavi.h CatalogoCavi.cpp
    Libreria.h Libreria.cpp ListaLibrerie.cpp)

onda_test(network_catalogue_tests
    SOURCES
        tests/CatalogoKit.h
        tests/test_catalogo_dispositivi.cpp
        tests/test_catalogo_cavi.cpp
        tests/test_libreria.cpp
    DEPENDS onda_network)

onda_fuzz(fuzz_library SOURCES fuzz/fuzz_libreria.cpp DEPENDS onda_network)

# Building and loading a generated library; it builds the library with the tests' kit.
onda_bench(network_library_bench SOURCES bench/bench_libreria.cpp DEPENDS onda_network)
if(TARGET network_library_bench)
    target_include_directories(network_library_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()
