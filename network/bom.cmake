# The bill of materials of a project, a sheet group or a sheet. Included by the network
# library's CMakeLists.
target_sources(onda_network PRIVATE
    ListaMateriali.h ListaMateriali.cpp)

onda_test(network_bom_tests
    SOURCES
        tests/NetworkKit.h
        tests/RecordBytes.h
        tests/test_listamateriali.cpp
    DEPENDS onda_network)

onda_fuzz(fuzz_bom SOURCES fuzz/fuzz_bom.cpp DEPENDS onda_network)
