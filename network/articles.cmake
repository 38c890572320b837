# The sheet's devices and cables and the catalogue items they are made from: placing devices of
# the insertion item, the items in use, substituting articles and deleting what was made from
# items; the project's substitution commands. Included by the network library's CMakeLists.
target_sources(onda_network PRIVATE
    FoglioArticoli.cpp)
