# The undo actions of devices and labels, and the tests of the sheet's article substitution
# and of those actions on a project with real sheet drawings. Included by the schematic
# library's CMakeLists.
target_sources(onda_schematic PRIVATE
    UndoDispositivi.h UndoDispositivi.cpp)

onda_test(schematic_articles_tests
    SOURCES
        tests/EditingKit.h
        tests/test_articoli.cpp
    DEPENDS onda_schematic)
onda_test(schematic_undo_devices_tests
    SOURCES
        tests/EditingKit.h
        tests/test_undo_dispositivi.cpp
    DEPENDS onda_schematic)
foreach(target schematic_articles_tests schematic_undo_devices_tests)
    if(TARGET ${target})
        target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/network/tests
                                                     ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    endif()
endforeach()
