# The view chain below the drawing component: the panel with its rulers, zoom buttons and
# scroll bars, and the draw box (scale, page, grid, guides, snapping, surface events), with the
# interface of the window that shows them. No widgets here.
target_sources(onda_drawing PRIVATE
    ViewHost.h
    Panel.h Panel.cpp
    DrawBox.h DrawBox.cpp)

onda_test(drawing_view_model_tests
    SOURCES
        tests/ViewTestSupport.h tests/ViewTestSupport.cpp
        tests/test_panel.cpp
        tests/test_drawbox.cpp
    DEPENDS onda_drawing)

onda_bench(drawing_view_bench SOURCES bench/bench_view.cpp DEPENDS onda_drawing_view)
