# The drawing component: layers, figures, selection, grips and the editing operations, and the
# property window it talks to. Included by the drawing library's CMakeLists.
target_sources(onda_drawing PRIVATE
    PropertyWindow.h PropertyWindow.cpp
    Drawing.h Drawing.cpp DrawingEdit.cpp)

onda_test(drawing_component_tests
    SOURCES
        tests/test_drawing.cpp
        tests/test_drawing_edit.cpp
    DEPENDS onda_drawing_testhost)
