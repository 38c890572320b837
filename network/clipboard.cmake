# The sheet's clipboard, paste and delete commands. Included by the network library's
# CMakeLists; their tests run against the schematic's real drawing (schematic/clipboard.cmake).
target_sources(onda_network PRIVATE
    FoglioClipboard.cpp)
