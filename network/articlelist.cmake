# The printable article lists of the project, its sheet groups and sheets, and their CSV export.
# Included by the network library's CMakeLists.
target_sources(onda_network PRIVATE
    ArticoliStampa.h ArticoliStampa.cpp
    ProgettoArticoli.cpp)

onda_test(network_articlelist_tests
    SOURCES
        tests/SchematicFakes.h
        tests/CatalogoKit.h
        tests/FoglioKit.h
        tests/ProjectKit.h
        tests/test_articoli_stampa.cpp
    DEPENDS onda_network)
