# The subject-order check (cmake/IncludeOrder.cmake) run on the folder include-order, whose lower
# subject includes the higher one's header in quotes and in angle brackets: it fails naming both
# files and not the one that keeps the order; with that include stated as a tie it passes.
# Run by the tests: cmake -DCHECK=IncludeOrder.cmake -DWORK=folder -P this file.
cmake_minimum_required(VERSION 3.25)
set(fixture ${CMAKE_CURRENT_LIST_DIR}/include-order)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run_check ties result_out error_out)
    file(WRITE ${WORK}/settings.cmake
         "set(ORDER_FOLDER \"fixture\")\nset(ORDER_ROOT \"${fixture}\")\nset(ORDER_SUBJECTS \"lower;higher\")\n"
         "set(ORDER_SHARED \"\")\nset(ORDER_TIES \"${ties}\")\nset(ORDER_STAMP \"${WORK}/stamp\")\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -DCONFIG=${WORK}/settings.cmake -P ${CHECK}
                    RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_VARIABLE output)
    set(${result_out} ${result} PARENT_SCOPE)
    set(${error_out} "${output}${error}" PARENT_SCOPE)
endfunction()

run_check("" result error)
if(result EQUAL 0 OR EXISTS ${WORK}/stamp)
    message(FATAL_ERROR "The check passed a lower subject that includes a higher one's header:\n${error}")
endif()
foreach(form Quoted Angled)
    string(FIND "${error}" "fixture/lower/${form}.cpp includes Higher.h (higher)" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "The check did not name lower/${form}.cpp:\n${error}")
    endif()
endforeach()
string(FIND "${error}" "Kept.cpp" at)
if(NOT at EQUAL -1)
    message(FATAL_ERROR "The check named a file that keeps the order:\n${error}")
endif()

run_check("lower:Higher.h" result error)
if(NOT result EQUAL 0 OR NOT EXISTS ${WORK}/stamp)
    message(FATAL_ERROR "The check refused an include stated as a tie:\n${error}")
endif()
