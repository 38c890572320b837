# The check of a folder's subject order, run by the build (cmake -DCONFIG=FILE -P this file) with
# the settings onda_check_include_order wrote into FILE: ORDER_FOLDER (the folder, for the
# messages), ORDER_ROOT (its path), ORDER_SUBJECTS (its subject folders, the lowest first),
# ORDER_SHARED (headers of a subject that every subject may include), ORDER_TIES (the ties that
# run up, each "SUBJECT:HEADER": that subject may include that header of a higher one) and
# ORDER_STAMP (the file touched when the check passes). A source of a subject folder may include
# the headers of its own subject and of the lower ones; each other include of a header of a
# higher subject, in quotes or in angle brackets, is listed, and the build fails
# (cmake/tests/IncludeOrderCheck.cmake tests this check).
cmake_minimum_required(VERSION 3.25)
include(${CONFIG})

set(rank 0)
foreach(subject IN LISTS ORDER_SUBJECTS)
    set(rank_${subject} ${rank})
    math(EXPR rank "${rank} + 1")
    file(GLOB names RELATIVE ${ORDER_ROOT}/${subject} ${ORDER_ROOT}/${subject}/*.h ${ORDER_ROOT}/${subject}/*.cpp)
    foreach(name IN LISTS names)
        string(MAKE_C_IDENTIFIER "subject_of_${name}" key)
        set(${key} ${subject})
    endforeach()
endforeach()

set(found "")
foreach(subject IN LISTS ORDER_SUBJECTS)
    file(GLOB names RELATIVE ${ORDER_ROOT}/${subject} ${ORDER_ROOT}/${subject}/*.h ${ORDER_ROOT}/${subject}/*.cpp)
    list(SORT names)
    foreach(name IN LISTS names)
        # Both forms: a header of ours named in angle brackets is found the same way.
        file(STRINGS ${ORDER_ROOT}/${subject}/${name} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" header "${line}")
            get_filename_component(header "${header}" NAME)
            string(MAKE_C_IDENTIFIER "subject_of_${header}" key)
            if(NOT DEFINED ${key})
                continue()
            endif()
            set(other ${${key}})
            if(rank_${other} GREATER rank_${subject} AND NOT header IN_LIST ORDER_SHARED
               AND NOT "${subject}:${header}" IN_LIST ORDER_TIES)
                string(APPEND found "\n  ${ORDER_FOLDER}/${subject}/${name} includes ${header} (${other})")
            endif()
        endforeach()
    endforeach()
endforeach()

if(found)
    list(JOIN ORDER_SUBJECTS " <- " order)
    message(FATAL_ERROR "Includes against the subject order of ${ORDER_FOLDER} (${order}): a file "
                        "includes headers of its own subject and the lower ones only; a lower "
                        "subject declares what it needs of a higher one, or the tie is stated where "
                        "the order is:${found}")
endif()
file(TOUCH ${ORDER_STAMP})
