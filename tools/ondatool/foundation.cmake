# Commands over the foundation's fixed tables: nation, currency, chdb.
target_sources(ondatool PRIVATE cmd_foundation.cpp)

# The commands end to end, under the C locale so that the separators are known.
if(ONDA_TESTS)
    add_test(NAME ondatool_nation COMMAND ondatool nation SE)
    set_tests_properties(ondatool_nation PROPERTIES PASS_REGULAR_EXPRESSION "^SE Serbia\n$")
    add_test(NAME ondatool_nation_unknown COMMAND ondatool nation se)
    set_tests_properties(ondatool_nation_unknown PROPERTIES WILL_FAIL TRUE)
    add_test(NAME ondatool_currency COMMAND ondatool currency EUR 1234,5)
    set_tests_properties(ondatool_currency PROPERTIES
        ENVIRONMENT "LC_ALL=C;LANG=C"
        PASS_REGULAR_EXPRESSION "decimals: 2\n.*display: 1,234\\.5\nfixed: 1,234\\.50\n")
    add_test(NAME ondatool_currency_unknown COMMAND ondatool currency GBP 1)
    set_tests_properties(ondatool_currency_unknown PROPERTIES WILL_FAIL TRUE)
    add_test(NAME ondatool_chdb COMMAND ondatool chdb 40)
    set_tests_properties(ondatool_chdb PROPERTIES PASS_REGULAR_EXPRESSION "= 10\\.666666666666666[0-9]* \\(10\\.667 dB\\)")
endif()
