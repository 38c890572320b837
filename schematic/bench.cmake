# Opening a large project with the schematic's own sheet drawings.
onda_bench(schematic_project_bench SOURCES bench/bench_progetto_disegni.cpp DEPENDS onda_schematic GTest::gtest)
if(TARGET schematic_project_bench)
    target_include_directories(schematic_project_bench PRIVATE
        ${CMAKE_CURRENT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/network/tests)
endif()
