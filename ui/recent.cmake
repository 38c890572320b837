# Form placement and the main window's tool bars over Qt widgets, for the settings' placement
# code. Included by the ui library's CMakeLists.
target_sources(onda_ui PRIVATE FormPlacement.h FormPlacement.cpp)

onda_test(ui_placement_tests
    SOURCES tests/test_placement.cpp
    DEPENDS onda_ui)
