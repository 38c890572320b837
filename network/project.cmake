# The project document, its tree of sheet groups, undo, names, device numbers, prices and
# sheet copies. Included by the network library's CMakeLists.
target_sources(onda_network PRIVATE
    Progetto.h Progetto.cpp ProgettoFogli.cpp ProgettoUndo.cpp ProgettoPrezzi.cpp
    GruppoFogli.h GruppoFogli.cpp)

onda_test(network_project_tests
    SOURCES
        tests/RecordBytes.h
        tests/SchematicFakes.h
        tests/CatalogoKit.h
        tests/FoglioKit.h
        tests/ProjectKit.h
        tests/test_progetto.cpp
        tests/test_progetto_fogli.cpp
        tests/test_progetto_prezzi.cpp
    DEPENDS onda_network)
