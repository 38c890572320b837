# The figure model: layers and grips, the figure base class and its record stream, and the
# figure classes. Included by the drawing library's CMakeLists.
target_sources(onda_drawing PRIVATE
    FigureHost.h
    Layers.h Layers.cpp
    FigureStream.h FigureStream.cpp
    Figure.h Figure.cpp
    Lines.h Lines.cpp
    Rectangles.h Rectangles.cpp
    Ellipses.h Ellipses.cpp
    Groups.h Groups.cpp
    Polylines.h Polylines.cpp
    TextFigure.h TextFigure.cpp)

# The test drawing shared by the tests, the benchmark and the fuzz target.
add_library(onda_drawing_testhost STATIC tests/FigureTestHost.h tests/FigureTestHost.cpp)
target_include_directories(onda_drawing_testhost PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_link_libraries(onda_drawing_testhost PUBLIC onda_drawing)
onda_warnings(onda_drawing_testhost)

onda_test(drawing_figure_tests
    SOURCES
        tests/test_layers.cpp
        tests/test_figure_stream.cpp
        tests/test_figure.cpp
        tests/test_lines.cpp
        tests/test_rectangles.cpp
        tests/test_groups.cpp
        tests/test_ellipses.cpp
        tests/test_polylines.cpp
        tests/test_text.cpp
    DEPENDS onda_drawing_testhost)
# onda_test points ONDA_TEST_DATA at the folder's tests/data; this fragment lives one level up.
if(TARGET drawing_figure_tests)
    target_compile_definitions(drawing_figure_tests PRIVATE ONDA_FIGURE_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
endif()

onda_bench(drawing_bench SOURCES bench/bench_figures.cpp DEPENDS onda_drawing_testhost)
onda_fuzz(fuzz_figures SOURCES fuzz/fuzz_figures.cpp DEPENDS onda_drawing_testhost)
