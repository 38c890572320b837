# Checks of the code base's shape, run at configure time after every target is declared.

# Headers are included by their bare names from many include directories: two headers with one
# base name would make an include depend on the order of those directories.
function(onda_check_header_names)
    set(seen "")
    foreach(dir ${ARGN})
        file(GLOB_RECURSE headers LIST_DIRECTORIES false CONFIGURE_DEPENDS
             RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${dir}/*.h)
        foreach(header ${headers})
            get_filename_component(name ${header} NAME)
            string(MAKE_C_IDENTIFIER "onda_header_${name}" key)
            if(DEFINED ${key})
                message(FATAL_ERROR "Two headers share the base name ${name}: ${${key}} and ${header}")
            endif()
            set(${key} ${header})
        endforeach()
    endforeach()
endfunction()

# Every target and library a target links, directly or through the libraries it links.
function(onda_linked_closure target out)
    set(pending ${target})
    set(closure "")
    while(pending)
        list(POP_FRONT pending current)
        if(NOT TARGET ${current})
            continue()
        endif()
        get_target_property(aliased ${current} ALIASED_TARGET)
        if(aliased)
            set(current ${aliased})
        endif()
        if(current IN_LIST closure)
            continue()
        endif()
        list(APPEND closure ${current})
        set(links "")
        get_target_property(imported ${current} IMPORTED)
        get_target_property(type ${current} TYPE)
        if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(direct ${current} LINK_LIBRARIES)
            if(direct)
                list(APPEND links ${direct})
            endif()
        endif()
        get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
        if(interface)
            list(APPEND links ${interface})
        endif()
        foreach(link ${links})
            # $<LINK_ONLY:X> and the like name X as well.
            string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" link "${link}")
            if(link AND NOT link MATCHES "^\\$<")
                list(APPEND pending ${link})
            endif()
        endforeach()
    endwhile()
    set(${out} ${closure} PARENT_SCOPE)
endfunction()

# The model must build, edit, calculate, save and load a project without a window: its
# libraries link no Qt Widgets, directly or through another library.
function(onda_check_no_widgets)
    foreach(library ${ARGN})
        if(NOT TARGET ${library})
            message(FATAL_ERROR "onda_check_no_widgets: no library ${library}")
        endif()
        onda_linked_closure(${library} closure)
        foreach(linked ${closure})
            if(linked MATCHES "^Qt[0-9]*::(Widgets|PrintSupport)$")
                message(FATAL_ERROR "The model library ${library} links ${linked}: widgets belong in the view libraries")
            endif()
        endforeach()
    endforeach()
endfunction()

# onda_check_include_order(LIBRARY SUBJECTS... [SHARED headers...] [TIES SUBJECT:HEADER...]):
# the subject folders of the current folder, from the lowest to the highest, as its
# CMakeLists.txt states them; a source of one includes headers of its own subject and of the lower ones only, but for
# the SHARED headers, which every subject may include, and the TIES, each a header of a higher
# subject that one subject may include. Checked by the build whenever a source of those folders
# changes (cmake/IncludeOrder.cmake), before the folder's library is compiled (LIBRARY) and in
# every build of everything: an include against the order fails it, naming the file and the
# header.
function(onda_check_include_order library)
    cmake_parse_arguments(A "" "" "SUBJECTS;SHARED;TIES" ${ARGN})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set(sources "")
    foreach(subject ${A_SUBJECTS})
        if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${subject})
            message(FATAL_ERROR "onda_check_include_order: no subject folder ${folder}/${subject}")
        endif()
        file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${subject}/*.h
             ${CMAKE_CURRENT_SOURCE_DIR}/${subject}/*.cpp)
        list(APPEND sources ${files})
    endforeach()
    set(config ${CMAKE_CURRENT_BINARY_DIR}/include-order-settings.cmake)
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/include-order.stamp)
    file(CONFIGURE OUTPUT ${config} CONTENT
         "set(ORDER_FOLDER \"${folder}\")\nset(ORDER_ROOT \"${CMAKE_CURRENT_SOURCE_DIR}\")\nset(ORDER_SUBJECTS \"${A_SUBJECTS}\")\nset(ORDER_SHARED \"${A_SHARED}\")\nset(ORDER_TIES \"${A_TIES}\")\nset(ORDER_STAMP \"${stamp}\")\n")
    add_custom_command(
        OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DCONFIG=${config} -P ${PROJECT_SOURCE_DIR}/cmake/IncludeOrder.cmake
        DEPENDS ${sources} ${config} ${PROJECT_SOURCE_DIR}/cmake/IncludeOrder.cmake
        COMMENT "Checking the subject order of the includes of ${folder}"
        VERBATIM)
    string(MAKE_C_IDENTIFIER "onda_include_order_${folder}" target)
    add_custom_target(${target} ALL DEPENDS ${stamp})
    add_dependencies(${library} ${target})
endfunction()
