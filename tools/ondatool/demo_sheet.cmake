# The demonstration sheet: demo-sheet.
target_sources(ondatool PRIVATE cmd_demo_sheet.cpp)
target_link_libraries(ondatool PRIVATE onda_schematic onda_network)

if(ONDA_TESTS)
    # The first outlet within the limits, the second failing (its satellite channel too low),
    # the source's intermodulation figures carried to the outlets, and every port circle drawn
    # in its status colour. (A semicolon would split the expression into a list: "." stands
    # for it.)
    add_test(NAME ondatool_demo_sheet COMMAND ondatool demo-sheet ${CMAKE_CURRENT_BINARY_DIR}/demo-sheet.png)
    set_tests_properties(ondatool_demo_sheet PROPERTIES PASS_REGULAR_EXPRESSION
        "^Demo sheet: 6 devices, 5 cables. calculated. worst port state: failing\n.*Outlet tap DU-14 \\(TDerivatore\\).*port 3 outlet: correct \\(green\\). CSO TV 62\\.0, CTB TV 60\\.0, CSO Sat 45\\.0, CTB Sat 43\\.0 dB\n    E21 +471\\.25 MHz PAL +level +73\\.84 +noise +21\\.84 +C/N 52\\.00 dB\n.*Outlet tap DU-20 \\(TDerivatore\\).*port 3 outlet: failing \\(red\\).*S1550 +1550\\.00 MHz QPSK +level +36\\.26 .*port circles drawn in their status colour: 12 of 12\nwrote .*demo-sheet.png \\([0-9]+x[0-9]+, 47 figures\\)\n$")
endif()
