# Optical transmitters, receivers and splitters. Included by the network library's CMakeLists.
target_sources(onda_network PRIVATE
    Ottici.h Ottici.cpp)

onda_test(network_optical_tests
    SOURCES
        tests/NetworkKit.h
        tests/test_ottici.cpp
    DEPENDS onda_network)

onda_fuzz(fuzz_optical SOURCES fuzz/fuzz_ottici.cpp DEPENDS onda_network)
