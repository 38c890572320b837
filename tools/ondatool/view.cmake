# Commands over the drawing views: view-shot.
target_sources(ondatool PRIVATE cmd_view.cpp)
target_link_libraries(ondatool PRIVATE onda_drawing_view)

if(ONDA_TESTS)
    add_test(NAME ondatool_view_shot COMMAND ondatool view-shot ${CMAKE_CURRENT_BINARY_DIR}/view-shot.png)
    set_tests_properties(ondatool_view_shot PROPERTIES
        PASS_REGULAR_EXPRESSION "wrote .*view-shot.png \\(1672x652, 6 figures, 3 selected, [0-9]+ grips, 2 guides\\)")
endif()
