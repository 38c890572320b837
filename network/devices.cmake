# Ports, labels, schematic devices and the passive devices, with the links to the schematic
# and to the sheet and project.
target_sources(onda_network PRIVATE
    SchematicLinks.h
    ModelLinks.h ModelLinks.cpp
    PuntiContatto.h PuntiContatto.cpp
    Etichette.h Etichette.cpp
    Dispositivi.h Dispositivi.cpp
    DispositiviPassivi.h DispositiviPassivi.cpp)

onda_test(network_devices_tests
    SOURCES
        tests/SchematicFakes.h
        tests/CableHelpers.h
        tests/test_puntocontatto.cpp
        tests/test_listapc.cpp
        tests/test_etichette.cpp
        tests/test_dispositivi.cpp
        tests/test_passivi.cpp
    DEPENDS onda_network)

onda_fuzz(fuzz_device_list
    SOURCES fuzz/fuzz_device_list.cpp
    DEPENDS onda_network)
