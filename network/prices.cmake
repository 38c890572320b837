# Price overrides, custom products, activities and the user's price files. Included by the
# network library's CMakeLists.
target_sources(onda_network PRIVATE
    Prezzi.h Prezzi.cpp
    FilePrezzi.h FilePrezzi.cpp)

onda_test(network_prices_tests
    SOURCES
        tests/RecordBytes.h
        tests/test_prezzi.cpp
        tests/test_fileprezzi.cpp
    DEPENDS onda_network)

onda_fuzz(fuzz_price_files SOURCES fuzz/fuzz_price_files.cpp DEPENDS onda_network)
