// The speed of the report engine's base: numbered events to many subscribers, values through a
// display format, and a date through a display format of many literal letters.
#include "Communicator.h"
#include "DisplayFormat.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

class TrpCountingSubscriber : public TrpCommunicator {
public:
    void EventNotify(TrpCommunicator*, int, TrpParamList*) override { ++Calls; }
    int64_t Calls = 0;
};

// Event 35 (records traversed) sent 10,000 times to 50 subscribers. Target: under 20 ms.
void BM_Event35To50Subscribers10000Times(benchmark::State& state) {
    TrpOwner form;
    TrpCommunicator sender(&form);
    std::vector<std::unique_ptr<TrpCountingSubscriber>> subscribers;
    for (int i = 0; i < 50; ++i) {
        subscribers.push_back(std::make_unique<TrpCountingSubscriber>());
        subscribers.back()->AcceptEvent(evRecordsTraversed);
        sender.AddEventNotify(subscribers.back().get());
    }
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i)
            sender.SendEventNotify(&sender, evRecordsTraversed, nullptr);
    benchmark::DoNotOptimize(subscribers.front()->Calls);
    if (subscribers.back()->Calls != 10000 * int64_t(state.iterations())) state.SkipWithError("events lost");
    state.SetItemsProcessed(state.iterations() * 10000 * 50);
}
BENCHMARK(BM_Event35To50Subscribers10000Times)->Unit(benchmark::kMillisecond);

// 100,000 values through "#,0.00;-#,0.00" with Italian settings. Target: under 50 ms.
void BM_FormatValue100000Doubles(benchmark::State& state) {
    const TFormatSettings italian = FormatSettingsFor(QLocale(QLocale::Italian, QLocale::Italy));
    const QString format = QStringLiteral("#,0.00;-#,0.00");
    std::vector<TrpVariant> values;
    for (int i = 0; i < 100000; ++i)
        values.emplace_back((i % 2 ? -1.0 : 1.0) * (i * 12.345 + 0.5));
    for (auto _ : state) {
        qsizetype length = 0;
        for (const TrpVariant& value : values)
            length += TrpDisplayFormat::FormatValue(format, dtDouble, value, italian).size();
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_FormatValue100000Doubles)->Unit(benchmark::kMillisecond);

// A date through a display format of 100,000 literal letters (no element of a date pattern).
// Target: under 50 ms; each letter is looked at a bounded number of times.
void BM_DateFormatOf100000Literals(benchmark::State& state) {
    const TFormatSettings italian = FormatSettingsFor(QLocale(QLocale::Italian, QLocale::Italy));
    const QString format(100000, u'x');
    const TrpVariant date = TrpVariant::OfDate(46000.5);
    qsizetype length = 0;
    for (auto _ : state) {
        length = TrpDisplayFormat::FormatValue(format, dtDate, date, italian).size();
        benchmark::DoNotOptimize(length);
    }
    if (length != format.size()) state.SkipWithError("the literals were not written");
}
BENCHMARK(BM_DateFormatOf100000Literals)->Unit(benchmark::kMillisecond);

} // namespace
