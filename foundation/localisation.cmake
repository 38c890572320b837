# The localisation object, the message-file reader and the built-in text tables.
target_sources(onda_foundation PRIVATE
    ReportLanguage.h
    IniFile.h IniFile.cpp
    TextTables.h TextTables.cpp
    FormTexts.h FormTexts.cpp
    Localizzazione.h Localizzazione.cpp)

# The text tables are reviewable data files under data/texts, compiled in as resources.
qt_add_resources(onda_foundation onda_texts
    PREFIX /onda/texts
    BASE ${PROJECT_SOURCE_DIR}/data/texts
    FILES
        ${PROJECT_SOURCE_DIR}/data/texts/messages.tsv
        ${PROJECT_SOURCE_DIR}/data/texts/captions.tsv
        ${PROJECT_SOURCE_DIR}/data/texts/menus.tsv
        ${PROJECT_SOURCE_DIR}/data/texts/vari.tsv
        ${PROJECT_SOURCE_DIR}/data/texts/forms.tsv)

onda_test(foundation_locale_tests
    SOURCES tests/test_locale.cpp tests/test_locale_ini.cpp tests/test_locale_tables.cpp
    DEPENDS onda_foundation)

# Form texts on real widgets (the applier of platform/widgets).
onda_test(foundation_locale_widget_tests
    SOURCES tests/test_locale_widgets.cpp
    DEPENDS onda_platform_widgets)

onda_fuzz(fuzz_message_file
    SOURCES fuzz/fuzz_message_file.cpp
    DEPENDS onda_foundation)
