# Links between sheets, the multi-cable comb and the graphic device. Included by the network
# library's CMakeLists.
target_sources(onda_network PRIVATE
    Collegamenti.h Collegamenti.cpp)

onda_test(network_links_tests
    SOURCES
        tests/NetworkKit.h
        tests/RecordBytes.h
        tests/test_collegamenti.cpp
    DEPENDS onda_network)

onda_fuzz(fuzz_links SOURCES fuzz/fuzz_collegamenti.cpp DEPENDS onda_network)
