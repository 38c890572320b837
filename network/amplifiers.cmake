# Amplifier stages, amplifiers and multiswitches. Included by the network library's CMakeLists.
target_sources(onda_network PRIVATE
    Stadi.h Stadi.cpp
    Amplificatori.h Amplificatori.cpp)

onda_test(network_amplifiers_tests
    SOURCES
        tests/NetworkKit.h
        tests/RecordBytes.h
        tests/test_stadi.cpp
        tests/test_amplificatori.cpp
    DEPENDS onda_network)

# The calculation of a generated tree with amplifiers; it builds its network with the tests'
# stand-ins and the generator of the calculation benchmark.
onda_bench(network_amplified_bench SOURCES bench/bench_amplified.cpp DEPENDS onda_network)
if(TARGET network_amplified_bench)
    target_include_directories(network_amplified_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()

onda_fuzz(fuzz_amplifiers SOURCES fuzz/fuzz_amplificatori.cpp DEPENDS onda_network)
