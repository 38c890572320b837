# How cables run and connect on a sheet: new, lengthened, joined, split and merged cables,
# nodes in segments, joined runs of segments, points that meet, colours of cable ends.
target_sources(onda_network PRIVATE
    FoglioTopologia.cpp)
