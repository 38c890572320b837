# Commands over the network model's fixed data: plans, plan.
target_sources(ondatool PRIVATE cmd_network.cpp)
target_link_libraries(ondatool PRIVATE onda_network)

if(ONDA_TESTS)
    add_test(NAME ondatool_plans COMMAND ondatool plans)
    set_tests_properties(ondatool_plans PROPERTIES PASS_REGULAR_EXPRESSION
        "^Test QM\t20\nStandard B \\+ G Europe\t95\n.*Standard H Australia\t42\n9 plans, 211 rows\n$")
    add_test(NAME ondatool_plan COMMAND ondatool plan "Standard L France")
    set_tests_properties(ondatool_plan PROPERTIES PASS_REGULAR_EXPRESSION
        "^Standard L France \\(6 rows\\)\nname\tband\tlower\tupper\tvision\tsound\tcalc\nL05\tIII\t174\\.75\t182\\.75\t176\t182\\.5\t176\n.*L10\tIII\t214\\.75\t222\\.75\t216\t222\\.5\t216\n$")
    add_test(NAME ondatool_plan_words COMMAND ondatool plan Standard I Great Britain - South Africa)
    set_tests_properties(ondatool_plan_words PROPERTIES PASS_REGULAR_EXPRESSION
        "I\\(12\\)\tIII\t238\t246\t0\t0\t0\nI13\tIII\t246\t254\t247\\.43\t253\\.43\t247\\.43\n$")
    add_test(NAME ondatool_plan_unknown COMMAND ondatool plan "standard l france")
    set_tests_properties(ondatool_plan_unknown PROPERTIES WILL_FAIL TRUE)
endif()
