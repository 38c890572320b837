# Helpers shared by every subsystem folder.

# What makes the build fast. Nearly all of a file's compile time goes to the Qt and standard
# headers that every file includes (about 150,000 lines after preprocessing, against a few
# hundred of its own), so each target's sources are compiled in batches (a unity build): a
# batch parses those headers once. Names local to a file (an anonymous namespace, a static
# function) must therefore differ from those of the other files of its target; a file that
# cannot take part is marked SKIP_UNITY_BUILD_INCLUSION where its target is declared.
if(ONDA_UNITY)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE ${ONDA_UNITY_BATCH_SIZE})
endif()
# Linking dozens of test programs against the same large static libraries: mold (or lld) does
# it several times faster than the system linker, used when installed.
if(ONDA_FAST_LINKER)
    find_program(ONDA_MOLD mold)
    find_program(ONDA_LLD ld.lld)
    if(ONDA_MOLD)
        add_link_options(-fuse-ld=mold)
    elseif(ONDA_LLD)
        add_link_options(-fuse-ld=lld)
    endif()
endif()

# Warnings on for our own targets; errors with ONDA_WERROR (the CI build).
function(onda_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    # In a unity batch a type in one file's anonymous namespace, used as the base of a test's
    # class, reads to GCC as a header's type: the warning says nothing about the code then.
    if(ONDA_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    if(ONDA_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# The tests' own code (not the libraries they test) is compiled without optimisation: the
# optimiser's time on thousands of expectations is most of a test file's code generation
# (-O0 compiles a batch of tests in about 60% of the time of -O1), and the code under test
# keeps the build's own flags.
function(onda_test_code target)
    target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O0>)
endfunction()

# Qt's meta-object compiler only for the programs that need it. Every target with AUTOMOC gets
# a generation step and a compiled file of its own, which for a test or fuzz program without a
# Q_OBJECT class is a quarter of its build steps for nothing. A program keeps AUTOMOC when one
# of its sources, or a header beside one, declares a meta-object class.
function(onda_automoc_if_needed target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(base ${target} SOURCE_DIR)
    set(files)
    foreach(source ${sources})
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${base})
        get_filename_component(folder ${path} DIRECTORY)
        file(GLOB headers ${folder}/*.h)
        list(APPEND files ${path} ${headers})
    endforeach()
    list(REMOVE_DUPLICATES files)
    foreach(file ${files})
        if(EXISTS ${file})
            file(STRINGS ${file} meta REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
            if(meta)
                return()
            endif()
        endif()
    endforeach()
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# onda_library(NAME SOURCES... [DEPENDS libs...])
function(onda_library name)
    cmake_parse_arguments(A "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${A_SOURCES})
    set_property(GLOBAL APPEND PROPERTY ONDA_LIBRARIES ${name})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPENDS})
    onda_warnings(${name})
endfunction()

# onda_sources(LIBRARY SOURCES...): the sources of a subject folder joining its subsystem's
# library; the folder becomes one of the library's include directories.
function(onda_sources library)
    target_sources(${library} PRIVATE ${ARGN})
    target_include_directories(${library} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# onda_test(NAME SOURCES... DEPENDS libs...): one lean test binary, one CTest entry.
# Tests find their golden files through ONDA_TEST_DATA (the folder's tests/data).
function(onda_test name)
    if(NOT ONDA_TESTS)
        return()
    endif()
    cmake_parse_arguments(A "" "" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    onda_automoc_if_needed(${name})
    target_link_libraries(${name} PRIVATE ${A_DEPENDS} GTest::gtest GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE ONDA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
    onda_warnings(${name})
    onda_test_code(${name})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
    # The tests of the model and its file readers carry the label "model": the sanitizer pass
    # builds and runs only those (target onda_model_tests, ctest -L model). The forms' models
    # (ui/models) are model code without widgets and belong to them, and so are the report
    # engine's base, its report model and engine, and the report descriptions it reads.
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    if(folder MATCHES "^(platform|foundation|drawing|network|schematic|import|script|ui/models|report/base|report/model|report/engine|report/description)(/|$)"
       AND NOT folder MATCHES "^drawing/view")
        set_tests_properties(${name} PROPERTIES LABELS model)
        set_property(GLOBAL APPEND PROPERTY ONDA_MODEL_TESTS ${name})
    endif()
endfunction()

# The libraries' meta-object compiler as needed, once every folder has added its sources.
function(onda_libraries_automoc)
    get_property(libraries GLOBAL PROPERTY ONDA_LIBRARIES)
    foreach(library ${libraries})
        onda_automoc_if_needed(${library})
    endforeach()
endfunction()

# The target that builds every test labelled "model"; call once every folder is added.
function(onda_model_tests_target)
    get_property(tests GLOBAL PROPERTY ONDA_MODEL_TESTS)
    if(tests)
        add_custom_target(onda_model_tests DEPENDS ${tests})
    endif()
endfunction()

# onda_bench(NAME SOURCES... DEPENDS libs...): a Google Benchmark binary, run by hand or by
# make bench; its main (foundation/bench/BenchKit.cpp) works off screen unless told otherwise.
function(onda_bench name)
    if(NOT ONDA_BENCH)
        return()
    endif()
    cmake_parse_arguments(A "" "" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    onda_automoc_if_needed(${name})
    target_link_libraries(${name} PRIVATE ${A_DEPENDS} onda_benchkit)
    onda_warnings(${name})
endfunction()

# onda_fuzz(NAME SOURCES... DEPENDS libs...): a libFuzzer target with ONDA_FUZZ. In the ordinary
# build with tests, the same sources are linked with a main that replays inputs
# (tools/fuzz/ReplayMain.cpp), and a test replays the target's seeds (fuzz/seeds/NAME, or a few
# small inputs when it has none): the fuzz targets compile with everything else, warnings
# included, and their seeds stay accepted without a crash.
function(onda_fuzz name)
    cmake_parse_arguments(A "GUI" "" "SOURCES;DEPENDS" ${ARGN})
    # GUI: the target draws or measures text and starts Qt's GUI application (GuiFuzzStart.h).
    if(A_GUI)
        list(APPEND A_SOURCES ${PROJECT_SOURCE_DIR}/tools/fuzz/GuiFuzzStart.cpp)
        list(APPEND A_DEPENDS Qt6::Gui)
    endif()
    if(ONDA_FUZZ)
        add_executable(${name} ${A_SOURCES})
        onda_automoc_if_needed(${name})
        target_link_libraries(${name} PRIVATE ${A_DEPENDS})
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz)
        onda_warnings(${name})
        return()
    endif()
    if(NOT ONDA_TESTS)
        return()
    endif()
    if(NOT TARGET onda_fuzz_replay)
        add_library(onda_fuzz_replay STATIC ${PROJECT_SOURCE_DIR}/tools/fuzz/ReplayMain.cpp)
        set_target_properties(onda_fuzz_replay PROPERTIES AUTOMOC OFF)
        onda_warnings(onda_fuzz_replay)
    endif()
    add_executable(${name} ${A_SOURCES})
    onda_automoc_if_needed(${name})
    target_link_libraries(${name} PRIVATE ${A_DEPENDS} onda_fuzz_replay)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tools/fuzz)
    onda_warnings(${name})
    onda_test_code(${name})
    set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/seeds/${name})
    if(IS_DIRECTORY ${seeds})
        add_test(NAME ${name}_seeds COMMAND ${name} ${seeds})
    else()
        add_test(NAME ${name}_seeds COMMAND ${name})
    endif()
    set_tests_properties(${name}_seeds PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600 LABELS fuzzseeds)
endfunction()
