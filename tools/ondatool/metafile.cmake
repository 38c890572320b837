# Commands over metafiles: emf-dump, emf-render.
target_sources(ondatool PRIVATE cmd_metafile.cpp)
target_link_libraries(ondatool PRIVATE onda_platform_metafile)

if(ONDA_TESTS)
    set(ONDA_SAMPLE_EMF ${CMAKE_SOURCE_DIR}/platform/metafile/tests/data/sample.emf)
    add_test(NAME ondatool_emf_dump COMMAND ondatool emf-dump ${ONDA_SAMPLE_EMF})
    set_tests_properties(ondatool_emf_dump PROPERTIES PASS_REGULAR_EXPRESSION
        "^records 9, bytes 272, handles 3\nframe 0 0 2646 2646 \\(0\\.01 mm\\), 100 x 100 pixels\nbounds 0 0 99 99\ndevice 1920 x 1440 pixels, 508 x 381 mm\n +0 +88 EMR_HEADER\n +88 +28 EMR_CREATEPEN\n.* +164 +40 EMR_POLYLINE16\n +204 +24 EMR_RECTANGLE\n +228 +24 EMR_ELLIPSE\n +252 +20 EMR_EOF\n$")
    add_test(NAME ondatool_emf_render COMMAND ondatool emf-render ${ONDA_SAMPLE_EMF} ${CMAKE_CURRENT_BINARY_DIR}/sample-emf.png 200 100)
    set_tests_properties(ondatool_emf_render PROPERTIES PASS_REGULAR_EXPRESSION "wrote .*sample-emf.png \\(200x100, 9 records\\)")
    add_test(NAME ondatool_emf_dump_damaged COMMAND ondatool emf-dump ${CMAKE_CURRENT_SOURCE_DIR}/metafile.cmake)
    set_tests_properties(ondatool_emf_dump_damaged PROPERTIES WILL_FAIL TRUE)
endif()
