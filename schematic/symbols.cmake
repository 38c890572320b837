# Device symbols with their port circles, and the texts of a sheet (labels, device numbers,
# blocks of lines) with the text editor form they use.
target_sources(onda_schematic PRIVATE
    PCDispositivo.h PCDispositivo.cpp
    PCText.h PCText.cpp)

onda_test(schematic_symbols_tests
    SOURCES
        tests/SheetTestSupport.h
        tests/SymbolTestSupport.h
        tests/test_pcdispositivo.cpp
        tests/test_pctext.cpp
    DEPENDS onda_schematic)

onda_fuzz(fuzz_device_symbol SOURCES fuzz/fuzz_device_symbol.cpp DEPENDS onda_schematic)
