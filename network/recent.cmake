# Recent files, window placement, the update check and the settings dialogs of the settings
# object. Included by the network library's CMakeLists.
target_sources(onda_network PRIVATE
    FileRecenti.cpp
    PosizioneFinestre.h PosizioneFinestre.cpp
    DialoghiImpostazioni.cpp)

onda_test(network_recent_tests
    SOURCES
        tests/test_file_recenti.cpp
        tests/test_posizione_finestre.cpp
    DEPENDS onda_network)
