# The project's commands besides editing: find, project dialog, bill-of-materials view, test
# points of a scope, print dialogs, calculation-view navigation, the return to the figures of a
# failed calculation and the cable style on every sheet. Included by the network library's
# CMakeLists.
target_sources(onda_network PRIVATE
    ProgettoViste.cpp)

onda_test(network_views_tests
    SOURCES
        tests/SchematicFakes.h
        tests/CatalogoKit.h
        tests/FoglioKit.h
        tests/ProjectKit.h
        tests/test_progetto_viste.cpp
    DEPENDS onda_network)
