# Cable segments and nodes on the sheet, and the drawn path of a cable rebuilt from its record.
target_sources(onda_schematic PRIVATE
    PCSegmento.h PCSegmento.cpp
    CablePath.h CablePath.cpp)

onda_test(schematic_segments_tests
    SOURCES
        tests/SegmentTestSupport.h
        tests/test_pcsegmento.cpp
        tests/test_cablepath.cpp
    DEPENDS onda_schematic)

onda_fuzz(fuzz_cable_path SOURCES fuzz/fuzz_cable_path.cpp DEPENDS onda_schematic)
