# Test points on the ports of devices. Included by the network library's CMakeLists.
target_sources(onda_network PRIVATE
    TestPoint.h TestPoint.cpp)

onda_test(network_testpoints_tests
    SOURCES
        tests/SchematicFakes.h
        tests/test_testpoint.cpp
    DEPENDS onda_network)

onda_fuzz(fuzz_testpoint SOURCES fuzz/fuzz_testpoint.cpp DEPENDS onda_network)
