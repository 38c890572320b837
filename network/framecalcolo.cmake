# What the calculation results frame shows (its rows, cells and colours) and the navigation
# it asks of the project. Included by the network library's CMakeLists.
target_sources(onda_network PRIVATE
    FrameCalcolo.h FrameCalcolo.cpp)

onda_test(network_framecalcolo_tests
    SOURCES tests/test_framecalcolo.cpp
    DEPENDS onda_network)
