# Formatting, date-time numbers, GUIDs, settings store, UI services, data folders.
target_sources(onda_platform PRIVATE
    Formatting.h Formatting.cpp
    DateTime.h DateTime.cpp
    Guid.h Guid.cpp
    SettingsStore.h SettingsStore.cpp
    UIServices.h UIServices.cpp
    DataFolders.h DataFolders.cpp)

onda_test(platform_services_tests
    SOURCES
        tests/test_formatting.cpp
        tests/test_datetime.cpp
        tests/test_guid.cpp
        tests/test_settings_store.cpp
        tests/test_uiservices.cpp
        tests/test_datafolders.cpp
    DEPENDS onda_platform)
