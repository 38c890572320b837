# Cables on a sheet, the cable list and the calculation driver. Included by the network
# library's CMakeLists.
target_sources(onda_network PRIVATE
    PercorsoCavo.h PercorsoCavo.cpp
    Cavi.h Cavi.cpp
    ListaCavi.h ListaCavi.cpp
    Calcolo.h Calcolo.cpp)

onda_test(network_cables_tests
    SOURCES
        tests/NetworkKit.h
        tests/test_cavi.cpp
        tests/test_listacavi.cpp
        tests/test_calcolo.cpp
    DEPENDS onda_network)

# The calculation of a generated tree; it builds its network with the tests' stand-ins.
onda_bench(network_calc_bench SOURCES bench/bench_calcolo.cpp DEPENDS onda_network)
if(TARGET network_calc_bench)
    target_include_directories(network_calc_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()
onda_fuzz(fuzz_network_lists SOURCES fuzz/fuzz_liste.cpp DEPENDS onda_network)
