# The demonstration sheets: demo-sheet (the headless sheet and project are in calc.cmake).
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

    # The amplified network of two sheets over the shipped catalogue: the modulator's generated
    # channel at 80 dBuV beside the antenna's, the amplifier's own intermodulation, the second
    # sheet fed through the link pair, the outlets' test points with their terrestrial and
    # satellite ranges, and both sheets rendered.
    add_test(NAME ondatool_demo_sheet_amplified
        COMMAND ondatool demo-sheet --kind amplified ${CMAKE_CURRENT_BINARY_DIR}/demo-amplified.png)
    set_tests_properties(ondatool_demo_sheet_amplified PROPERTIES
        ENVIRONMENT "ONDASCHEMA_DATA=${CMAKE_CURRENT_BINARY_DIR}/data"
        PASS_REGULAR_EXPRESSION
        "^Demo sheet \\(amplified\\): 2 sheets, 16 devices, 15 cables. calculated. worst port state: too high\nSheet 'Centrale'\n.*#2 MOD Modulatore A/V MA 1 \\(TModulatore\\)\n.*  port 2 source output: [^\n]*\n    E12 +224\\.25 MHz PAL +level +80\\.00 +noise +28\\.00 +C/N 52\\.00 dB\n.*#5 AMP Amplificatore TV/SAT AL TS2 \\(TAmplificatore\\)\n.*  port 2 amplifier output: too high \\(blue\\). CSO TV 65\\.9, CTB TV 63\\.9,.*Sheet 'Scala B'\n#12 LFROM Link da foglio - coassiale \\(TLinkFrom\\)\n.*Test points:\n  AMP\\.2: Uscita amplificatore \\| TV [0-9.,]+-[0-9.,]+ dB[^ ]*V \\| Sat [0-9.,]+-[0-9.,]+ dB[^ ]*V\n  A1\\.2: Appartamento A1 \\| TV [0-9.,]+-[0-9.,]+ dB[^ ]*V \\| Sat [0-9.,]+-[0-9.,]+ dB[^ ]*V\n.*  B2\\.2: Appartamento B2 \\| TV [0-9.,]+-[0-9.,]+ dB[^ ]*V \\| Sat [0-9.,]+-[0-9.,]+ dB[^ ]*V\nport circles drawn in their status colour: 34 of 34\nwrote .*demo-amplified.png \\([0-9]+x[0-9]+, [0-9]+ figures\\)\nwrote .*demo-amplified-2.png \\([0-9]+x[0-9]+, [0-9]+ figures\\)\n$")

    # The optical chain: the optical power at the transmitter's output and after 2 km of
    # fibre, the receivers' outlets with terrestrial and satellite channels.
    add_test(NAME ondatool_demo_sheet_optical
        COMMAND ondatool demo-sheet --kind optical ${CMAKE_CURRENT_BINARY_DIR}/demo-optical.png)
    set_tests_properties(ondatool_demo_sheet_optical PROPERTIES
        ENVIRONMENT "ONDASCHEMA_DATA=${CMAKE_CURRENT_BINARY_DIR}/data"
        PASS_REGULAR_EXPRESSION
        "^Demo sheet \\(optical\\): 12 devices, 11 cables. calculated. worst port state: failing\n#1 ANT Antenna terrestre.*#2 TX Trasmettitore ottico TO 1310 \\(TTxOttico\\)\n.*  port 2 source output: [^\n]*. optical 0\\.00 dBm\n.*Test points:\n  TX\\.2: Uscita ottica \\| TV [0-9.,]+-[0-9.,]+ dB[^ ]*V \\| PO 0[.,]00 dBm\n  SPLIT\\.1: Ingresso splitter \\| TV [0-9.,]+-[0-9.,]+ dB[^ ]*V \\| PO -0[.,]70 dBm\n  P1\\.3: Presa 1 \\| TV [0-9.,]+-[0-9.,]+ dB[^ ]*V \\| Sat [0-9.,]+-[0-9.,]+ dB[^ ]*V\n.*port circles drawn in their status colour: 26 of 26\nwrote .*demo-optical.png \\([0-9]+x[0-9]+, [0-9]+ figures\\)\n$")
endif()
