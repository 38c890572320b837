# The figure of a test point. Included by the schematic library's CMakeLists.
target_sources(onda_schematic PRIVATE
    PCTestPoint.h PCTestPoint.cpp)
