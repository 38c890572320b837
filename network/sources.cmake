# Signal sources and modulators. Included by the network library's CMakeLists.
target_sources(onda_network PRIVATE
    Sorgenti.h Sorgenti.cpp)

onda_test(network_sources_tests
    SOURCES
        tests/NetworkKit.h
        tests/test_sorgenti.cpp
    DEPENDS onda_network)

onda_fuzz(fuzz_sources SOURCES fuzz/fuzz_sorgenti.cpp DEPENDS onda_network)
