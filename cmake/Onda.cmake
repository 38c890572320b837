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

# The developer build (ONDA_DEV): every library shared, so that a change inside one links that
# library again and no program (a program is linked again only when a library's file itself
# is gone or new: CMAKE_LINK_DEPENDS_NO_SHARED); each target's sources compiled file by file
# (ONDA_UNITY off) over a precompiled header of the Qt and standard headers nearly every file
# includes, the library's own or, for the test programs, one shared by them all.
if(ONDA_DEV)
    set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
endif()
if(ONDA_SHARED)
    set(ONDA_LIBRARY_TYPE SHARED)
else()
    set(ONDA_LIBRARY_TYPE STATIC)
endif()
# The Qt Core and standard headers that most files include, directly or through our headers (the
# geometry, date, locale and file classes as well: half or more of the files parsed them each
# time, and with them here CI's file-by-file build took 9% less CPU time).
set(ONDA_PRECOMPILED <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QLine> <QList> <QLocale> <QObject> <QRect>
    <QString> <QStringList> <QVariant> <algorithm> <deque> <filesystem> <functional> <map> <memory> <optional> <set>
    <string> <unordered_map> <unordered_set> <vector>)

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
# keeps the build's own flags. Under the sanitizers (ONDA_SANITIZE) the tests' own code keeps
# AddressSanitizer but leaves out the undefined-behaviour checks, which the code under test keeps:
# those checks on every expectation of a test file took more than a third of its compile time,
# and the tests' compiles most of the sanitizer build's.
function(onda_test_code target)
    target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O0>)
    if(ONDA_SANITIZE)
        target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
    endif()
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
    add_library(${name} ${ONDA_LIBRARY_TYPE} ${A_SOURCES})
    set_property(GLOBAL APPEND PROPERTY ONDA_LIBRARIES ${name})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPENDS})
    onda_warnings(${name})
    onda_precompiled(${name})
endfunction()

# target takes its precompiled header from holder, an object library made once (the first time
# it is asked for) over links and headers, with the flags of the code it serves (TEST: the test
# programs').
function(onda_shared_precompiled target holder)
    cmake_parse_arguments(A "TEST" "" "LINKS;HEADERS" ${ARGN})
    if(NOT TARGET ${holder})
        file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/${holder}.cpp CONTENT "// Made by the build: a precompiled header's holder.\n")
        add_library(${holder} OBJECT ${PROJECT_BINARY_DIR}/${holder}.cpp)
        set_target_properties(${holder} PROPERTIES AUTOMOC OFF)
        target_link_libraries(${holder} PRIVATE ${A_LINKS})
        onda_warnings(${holder})
        if(A_TEST)
            onda_test_code(${holder})
        endif()
        target_precompile_headers(${holder} PRIVATE ${A_HEADERS})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${holder})
endfunction()

# The precompiled header of a library or a program (ONDA_PCH). GCC takes a precompiled header only
# with the definitions it was made with, so under GCC each target makes its own; clang takes one
# made with other definitions (the Qt modules' differ from target to target), provided the
# optimisation and code model are the same, as they are for every library and program: under
# clang they share one, made once (each costs about as much as compiling two files).
function(onda_precompiled target)
    if(NOT ONDA_PCH)
        return()
    endif()
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        target_precompile_headers(${target} PRIVATE ${ONDA_PRECOMPILED})
        return()
    endif()
    onda_shared_precompiled(${target} onda_pch LINKS Qt6::Core HEADERS ${ONDA_PRECOMPILED})
endfunction()

# The precompiled header of the test programs (ONDA_PCH), made once with their flags.
function(onda_test_precompiled target)
    if(NOT ONDA_PCH)
        return()
    endif()
    onda_shared_precompiled(${target} onda_test_pch TEST LINKS Qt6::Core GTest::gtest
                            HEADERS ${ONDA_PRECOMPILED} <gtest/gtest.h>)
endfunction()

# onda_sources(LIBRARY SOURCES...): the sources of a subject folder joining its subsystem's
# library; the folder becomes one of the library's include directories.
function(onda_sources library)
    target_sources(${library} PRIVATE ${ARGN})
    target_include_directories(${library} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# onda_test(NAME SOURCES... DEPENDS libs... [SHARDS n]): one lean test binary, one CTest entry;
# with SHARDS, n entries (NAME_1_of_n ...) that each run a share of its tests by GoogleTest's
# sharding (the k-th test in entry k mod n), so that a program of many long cases runs beside
# itself and each entry ends well within the time limit.
# Tests find their golden files through ONDA_TEST_DATA (the folder's tests/data).
function(onda_test name)
    if(NOT ONDA_TESTS)
        return()
    endif()
    cmake_parse_arguments(A "" "SHARDS" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    onda_automoc_if_needed(${name})
    target_link_libraries(${name} PRIVATE ${A_DEPENDS} GTest::gtest GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE ONDA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
    onda_warnings(${name})
    onda_test_code(${name})
    onda_test_precompiled(${name})
    set(entries)
    if(A_SHARDS)
        math(EXPR last "${A_SHARDS} - 1")
        foreach(index RANGE ${last})
            math(EXPR number "${index} + 1")
            set(entry ${name}_${number}_of_${A_SHARDS})
            add_test(NAME ${entry} COMMAND ${name})
            set_tests_properties(${entry} PROPERTIES ENVIRONMENT
                "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${index}")
            list(APPEND entries ${entry})
        endforeach()
    else()
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
        set(entries ${name})
    endif()
    set_tests_properties(${entries} PROPERTIES TIMEOUT 600)
    # The longest tests (ONDA_TESTS_FIRST, longest first) get a COST: ctest -j starts tests in the
    # order of their costs (until a run of its own has measured them), so that these run beside
    # the many short ones rather than alone at the end.
    list(FIND ONDA_TESTS_FIRST ${name} rank)
    if(rank GREATER -1)
        list(LENGTH ONDA_TESTS_FIRST count)
        math(EXPR cost "1000 * (${count} - ${rank})")
        set_tests_properties(${entries} PROPERTIES COST ${cost})
    endif()
    # The tests of the model and its file readers carry the label "model": the sanitizer pass
    # builds and runs only those (target onda_model_tests, ctest -L model). The forms' models
    # (ui/models) are model code without widgets and belong to them, and so are the report
    # engine's base, its report model and engine, and the report descriptions it reads.
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    if(folder MATCHES "^(platform|foundation|drawing|network|schematic|import|script|ui/models|report/base|report/model|report/engine|report/description)(/|$)"
       AND NOT folder MATCHES "^drawing/view")
        set_tests_properties(${entries} PROPERTIES LABELS model)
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

# The target that builds every test of a list (a global property); call once every folder is
# added.
function(onda_tests_target target property)
    get_property(tests GLOBAL PROPERTY ${property})
    if(tests)
        add_custom_target(${target} DEPENDS ${tests})
    endif()
endfunction()

# A target per folder with tests, named tests_ and the folder's path with "_" for "/"
# (tests_report_model, tests_network): every program and plug-in of the folder and the folders
# below it, which the tests there run (make dev-test DIR=... builds one and runs its tests).
# The folders that have one are listed in folder-tests.txt of the build folder.
function(onda_folder_tests_targets)
    if(NOT ONDA_TESTS)
        return()
    endif()
    set(folders)
    onda_folder_tests_collect(${PROJECT_SOURCE_DIR} programs tests folders)
    list(JOIN folders "\n" text)
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/folder-tests.txt CONTENT "${text}\n")
endfunction()

# Collects the programs and tests of a folder and those below it into programs_out and
# tests_out, making the folder's target when there are tests; folders_out gains its path.
function(onda_folder_tests_collect dir programs_out tests_out folders_out)
    get_property(programs DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(FILTER programs EXCLUDE REGEX "^tests_")
    set(kept)
    foreach(program ${programs})
        get_target_property(type ${program} TYPE)
        if(type MATCHES "^(EXECUTABLE|MODULE_LIBRARY|SHARED_LIBRARY)$")
            get_target_property(excluded ${program} EXCLUDE_FROM_ALL)
            if(NOT excluded)
                list(APPEND kept ${program})
            endif()
        endif()
    endforeach()
    get_property(tests DIRECTORY ${dir} PROPERTY TESTS)
    set(folders ${${folders_out}})
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
        onda_folder_tests_collect(${subdir} sub_programs sub_tests folders)
        list(APPEND kept ${sub_programs})
        list(APPEND tests ${sub_tests})
    endforeach()
    if(tests AND NOT dir STREQUAL PROJECT_SOURCE_DIR)
        file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
        string(REPLACE "/" "_" name ${folder})
        add_custom_target(tests_${name})
        if(kept)
            add_dependencies(tests_${name} ${kept})
        endif()
        list(APPEND folders ${folder})
    endif()
    set(${programs_out} ${kept} PARENT_SCOPE)
    set(${tests_out} ${tests} PARENT_SCOPE)
    set(${folders_out} ${folders} PARENT_SCOPE)
endfunction()

# The target that builds every test labelled "model".
function(onda_model_tests_target)
    onda_tests_target(onda_model_tests ONDA_MODEL_TESTS)
endfunction()

# The tests of what runs on more than one thread carry the label "tsan": make tsan builds and runs
# only those (target onda_tsan_tests, ctest -L tsan) under ThreadSanitizer.
function(onda_tsan_tests)
    foreach(test ${ARGN})
        if(TARGET ${test})
            set_property(TEST ${test} APPEND PROPERTY LABELS tsan)
            set_property(GLOBAL APPEND PROPERTY ONDA_TSAN_TESTS ${test})
        endif()
    endforeach()
endfunction()

# onda_bench(NAME SOURCES... DEPENDS libs...): a Google Benchmark binary, run by hand or by
# make bench; its main (testkit/foundation/BenchKit.cpp) works off screen unless told otherwise.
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

# onda_fuzz(NAME [GUI] SOURCES... DEPENDS libs... [INCLUDES dirs...] [DEFINITIONS defs...]):
# a libFuzzer target with
# ONDA_FUZZ. In the ordinary build with tests, the fuzz targets of one folder are compiled
# together into one replay program (folder_fuzz_replay, made when the folder's CMakeLists.txt
# ends) that replays inputs through the entry point it is named (testkit/fuzz/ReplayMain.cpp), and
# a test per target replays its seeds (fuzz/seeds/NAME, or a few small inputs when it has none):
# the fuzz targets compile with everything else, warnings included, and their seeds stay accepted
# without a crash. The first source is the target's own; the others (shared set-ups, the code
# under test) are compiled once per program. Within one folder the fuzz sources share one
# translation unit, so their file-private names must differ.
function(onda_fuzz name)
    cmake_parse_arguments(A "GUI" "" "SOURCES;DEPENDS;INCLUDES;DEFINITIONS" ${ARGN})
    # GUI: the target draws or measures text and starts Qt's GUI application (GuiFuzzStart.h).
    # (The replay programs share one compiled copy of it.)
    if(A_GUI AND ONDA_FUZZ)
        list(APPEND A_SOURCES ${PROJECT_SOURCE_DIR}/testkit/fuzz/GuiFuzzStart.cpp)
        list(APPEND A_DEPENDS Qt6::Gui)
    elseif(A_GUI)
        if(NOT TARGET onda_fuzz_gui_start)
            add_library(onda_fuzz_gui_start STATIC ${PROJECT_SOURCE_DIR}/testkit/fuzz/GuiFuzzStart.cpp)
            set_target_properties(onda_fuzz_gui_start PROPERTIES AUTOMOC OFF)
            target_include_directories(onda_fuzz_gui_start PUBLIC ${PROJECT_SOURCE_DIR}/testkit/fuzz)
            target_link_libraries(onda_fuzz_gui_start PUBLIC Qt6::Gui)
            onda_warnings(onda_fuzz_gui_start)
        endif()
        list(APPEND A_DEPENDS onda_fuzz_gui_start)
    endif()
    if(ONDA_FUZZ)
        add_executable(${name} ${A_SOURCES})
        onda_automoc_if_needed(${name})
        target_link_libraries(${name} PRIVATE ${A_DEPENDS})
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/testkit/fuzz ${A_INCLUDES})
        target_compile_definitions(${name} PRIVATE ${A_DEFINITIONS})
        onda_warnings(${name})
        # Every fuzz program under one name: the clang check of the fuzz build (make fuzz-check)
        # compiles what this target's programs are made of, and nothing the fuzz build makes
        # beside them.
        if(NOT TARGET onda_fuzz_programs)
            add_custom_target(onda_fuzz_programs)
        endif()
        add_dependencies(onda_fuzz_programs ${name})
        return()
    endif()
    if(NOT ONDA_TESTS)
        return()
    endif()
    list(POP_FRONT A_SOURCES own)
    get_filename_component(own ${own} ABSOLUTE)
    set(extras)
    foreach(source ${A_SOURCES})
        get_filename_component(source ${source} ABSOLUTE)
        list(APPEND extras ${source})
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY ONDA_FUZZ_NAMES ${name})
    set_property(DIRECTORY PROPERTY ONDA_FUZZ_OWN_${name} ${own})
    set_property(DIRECTORY PROPERTY ONDA_FUZZ_EXTRAS_${name} ${extras})
    set_property(DIRECTORY APPEND PROPERTY ONDA_FUZZ_DEPENDS ${A_DEPENDS})
    set_property(DIRECTORY APPEND PROPERTY ONDA_FUZZ_INCLUDES ${A_INCLUDES})
    set_property(DIRECTORY APPEND PROPERTY ONDA_FUZZ_DEFINITIONS ${A_DEFINITIONS})
    get_property(deferred DIRECTORY PROPERTY ONDA_FUZZ_DEFERRED)
    if(NOT deferred)
        set_property(DIRECTORY PROPERTY ONDA_FUZZ_DEFERRED ON)
        cmake_language(DEFER CALL onda_fuzz_replay_program)
    endif()
    onda_fuzz_replay_name(program)
    set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/seeds/${name})
    if(IS_DIRECTORY ${seeds})
        add_test(NAME ${name}_seeds COMMAND ${program} ${name} ${seeds})
    else()
        add_test(NAME ${name}_seeds COMMAND ${program} ${name})
    endif()
    set_tests_properties(${name}_seeds PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600 LABELS fuzzseeds)
endfunction()

# The replay program's name for the current folder: its path with "_" for "/", then "_replay".
function(onda_fuzz_replay_name out)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" folder ${folder})
    set(${out} ${folder}_replay PARENT_SCOPE)
endfunction()

# Called when a folder with fuzz targets ends: one source that includes every target's own
# source with its entry points renamed after the target, a table of the entries, and the
# program over them.
function(onda_fuzz_replay_program)
    onda_fuzz_replay_name(program)
    get_property(names DIRECTORY PROPERTY ONDA_FUZZ_NAMES)
    get_property(depends DIRECTORY PROPERTY ONDA_FUZZ_DEPENDS)
    get_property(includes DIRECTORY PROPERTY ONDA_FUZZ_INCLUDES)
    get_property(definitions DIRECTORY PROPERTY ONDA_FUZZ_DEFINITIONS)
    list(REMOVE_DUPLICATES depends)
    set(code "// Made by the build: the fuzz targets of this folder, their entry points renamed.\n")
    string(APPEND code "#include \"ReplayEntries.h\"\n")
    set(table "")
    set(sources)
    set(shared_init "")
    foreach(name ${names})
        get_property(own DIRECTORY PROPERTY ONDA_FUZZ_OWN_${name})
        get_property(extras DIRECTORY PROPERTY ONDA_FUZZ_EXTRAS_${name})
        # A target's leak report exceptions matter in its own fuzz build only (the replays run
        # without the sanitizers): renamed too, so that several targets may carry them.
        string(APPEND code "#define LLVMFuzzerTestOneInput OndaFuzzOne_${name}\n"
                           "#define LLVMFuzzerInitialize OndaFuzzInit_${name}\n"
                           "#define __lsan_default_suppressions OndaLeakExceptions_${name}\n"
                           "#include \"${own}\"\n"
                           "#undef LLVMFuzzerTestOneInput\n#undef LLVMFuzzerInitialize\n"
                           "#undef __lsan_default_suppressions\n")
        file(READ ${own} text)
        string(FIND "${text}" "LLVMFuzzerInitialize" at)
        set(init nullptr)
        if(NOT at EQUAL -1)
            set(init OndaFuzzInit_${name})
        endif()
        # A shared set-up among the other sources may bring the entry's start instead.
        foreach(extra ${extras})
            list(APPEND sources ${extra})
            file(READ ${extra} text)
            string(FIND "${text}" "LLVMFuzzerInitialize" at)
            if(NOT at EQUAL -1)
                if(NOT init STREQUAL "nullptr")
                    message(FATAL_ERROR "${name}: two starts (its own and ${extra})")
                endif()
                if(shared_init AND NOT shared_init STREQUAL extra)
                    message(FATAL_ERROR "${name}: ${extra} and ${shared_init} both start fuzz targets of one folder")
                endif()
                set(shared_init ${extra})
                set(init LLVMFuzzerInitialize)
            endif()
        endforeach()
        string(APPEND table "    {\"${name}\", OndaFuzzOne_${name}, ${init}},\n")
    endforeach()
    if(shared_init)
        string(APPEND code "extern \"C\" int LLVMFuzzerInitialize(int* argc, char*** argv);\n")
    endif()
    string(APPEND code "const TFuzzEntry OndaFuzzEntries[] = {\n${table}};\n"
                       "const std::size_t OndaFuzzEntryCount = std::size(OndaFuzzEntries);\n")
    set(generated ${CMAKE_CURRENT_BINARY_DIR}/${program}.cpp)
    file(CONFIGURE OUTPUT ${generated} CONTENT "${code}" @ONLY)
    list(REMOVE_DUPLICATES sources)
    if(NOT TARGET onda_fuzz_replay)
        add_library(onda_fuzz_replay STATIC ${PROJECT_SOURCE_DIR}/testkit/fuzz/ReplayMain.cpp)
        set_target_properties(onda_fuzz_replay PROPERTIES AUTOMOC OFF)
        target_include_directories(onda_fuzz_replay PUBLIC ${PROJECT_SOURCE_DIR}/testkit/fuzz)
        onda_warnings(onda_fuzz_replay)
    endif()
    add_executable(${program} ${generated} ${sources})
    # The generated source is already the folder's one unit.
    set_target_properties(${program} PROPERTIES UNITY_BUILD OFF)
    onda_automoc_if_needed(${program})
    target_link_libraries(${program} PRIVATE ${depends} onda_fuzz_replay)
    target_include_directories(${program} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${includes})
    target_compile_definitions(${program} PRIVATE ${definitions})
    onda_warnings(${program})
    onda_test_code(${program})
endfunction()

# onda_print_layouts(TARGET...): the print forms' layouts (data/print) put into the data folder
# beside each program (the folder "data" next to its executable, platform/DataFolders.h),
# refreshed whenever a layout changes. Programs of one folder share the copy.
function(onda_print_layouts)
    file(GLOB layouts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/print/*.rtm)
    foreach(target ${ARGN})
        if(NOT TARGET ${target})
            continue()
        endif()
        get_target_property(folder ${target} BINARY_DIR)
        string(MAKE_C_IDENTIFIER "onda_print_layouts_${folder}" copy)
        if(NOT TARGET ${copy})
            set(copies)
            foreach(layout ${layouts})
                get_filename_component(name ${layout} NAME)
                list(APPEND copies ${folder}/data/print/${name})
            endforeach()
            add_custom_command(
                OUTPUT ${copies}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/data/print
                COMMAND ${CMAKE_COMMAND} -E copy ${layouts} ${folder}/data/print/
                DEPENDS ${layouts}
                COMMENT "Putting the print layouts into ${folder}/data/print"
                VERBATIM)
            add_custom_target(${copy} ALL DEPENDS ${copies})
        endif()
        add_dependencies(${target} ${copy})
    endforeach()
endfunction()
