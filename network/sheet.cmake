# The sheet (its record, frozen state, modes and commands) and the editing of one cable with
# its length label. Included by the network library's CMakeLists.
target_sources(onda_network PRIVATE
    FoglioDrawing.h UndoFactory.h
    Foglio.h Foglio.cpp FoglioFile.cpp
    CavoEdit.h CavoEdit.cpp)

onda_test(network_sheet_tests
    SOURCES
        tests/RecordBytes.h
        tests/SchematicFakes.h
        tests/CatalogoKit.h
        tests/FoglioKit.h
        tests/test_foglio.cpp
        tests/test_foglio_cavi.cpp
    DEPENDS onda_network)
