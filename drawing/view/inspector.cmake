# The object inspector window: its sources join the view library, its tests run offscreen.
target_sources(onda_drawing_view PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ObjectInspector.h
    ${CMAKE_CURRENT_LIST_DIR}/ObjectInspector.cpp)

onda_test(drawing_inspector_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/test_inspector.cpp
    DEPENDS onda_drawing_view)
