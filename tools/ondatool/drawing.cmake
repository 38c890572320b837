# Commands over the figure model: render-figures.
target_sources(ondatool PRIVATE cmd_drawing.cpp)
target_link_libraries(ondatool PRIVATE onda_drawing)

if(ONDA_TESTS)
    add_test(NAME ondatool_render_figures COMMAND ondatool render-figures ${CMAKE_CURRENT_BINARY_DIR}/figures.png)
    set_tests_properties(ondatool_render_figures PROPERTIES PASS_REGULAR_EXPRESSION "wrote .*figures.png \\(1200x860, [0-9]+ figures\\)")
endif()
