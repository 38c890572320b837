# String, file and shell utilities; nations and currencies; the channel-count table.
target_sources(onda_foundation PRIVATE
    Utils.h Utils.cpp
    ValuteNazioni.h ValuteNazioni.cpp
    ChannelCount.h ChannelCount.cpp)

onda_test(foundation_utils_tests
    SOURCES tests/test_utils.cpp tests/test_nations.cpp tests/test_channelcount.cpp
    DEPENDS onda_foundation)
