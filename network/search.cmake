# The find criteria of a project and the search steps over its devices and cables. Included by
# the network library's CMakeLists.
target_sources(onda_network PRIVATE
    CriteriRicerca.h CriteriRicerca.cpp)

onda_test(network_search_tests
    SOURCES
        tests/SchematicFakes.h
        tests/CatalogoKit.h
        tests/FoglioKit.h
        tests/ProjectKit.h
        tests/test_criteri_ricerca.cpp
    DEPENDS onda_network)
