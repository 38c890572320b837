// Throughput of the tagged field codec: one million mixed fields written to a file and read
// back through the plain file stream and through the buffered read stream.

#include "BufferedStream.h"
#include "StreamUtil.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Counts fields, not rounds: the loops step by five and each round handles five fields, so one
// pass makes 1,000,000 / 5 = 200,000 rounds.
constexpr int kFields = 1'000'000;

// A field mix like that of a library file: mostly small integers and short texts.
void WriteFields(TStream& s) {
    for (int i = 0; i < kFields; i += 5) {
        StreamUtil::WriteTaggedInt(1, s, i);
        // Since i moves in fives, the remainder takes 200 values, giving texts from "Art.0" to
        // "Art.995".
        StreamUtil::WriteTaggedString(2, s, QStringLiteral("Art.%1").arg(i % 1000));
        StreamUtil::WriteTaggedDouble(3, s, i * 0.5);
        StreamUtil::WriteTaggedBool(4, s, (i & 1) != 0);
        // The mask keeps the value within the one byte asked for: 255 stays 255, 260 becomes 4.
        StreamUtil::WriteTaggedInt(5, s, i & 0xFF, 1);
    }
}

// Tags, order and the width of the last integer must match WriteFields round for round. Every
// value read goes into the sum, so the caller can hand one result to DoNotOptimize and the
// decoding is not dropped as unused work.
int64_t ReadFields(TStream& s) {
    int64_t sum = 0;
    QString text;
    for (int i = 0; i < kFields; i += 5) {
        sum += StreamUtil::ReadTaggedInt(1, s);
        StreamUtil::ReadTaggedString(2, s, text);
        sum += static_cast<int64_t>(StreamUtil::ReadTaggedDouble(3, s));
        sum += StreamUtil::ReadTaggedBool(4, s);
        sum += StreamUtil::ReadTaggedInt(5, s, 1);
        sum += text.size();
    }
    return sum;
}

struct TFixture {
    QTemporaryDir Dir;
    // Members are initialised in the order of their declaration, and this initialiser needs Dir,
    // so Dir has to come first.
    QString Path = Dir.filePath("fields.bin");
    int64_t Bytes = 0;
    TFixture() {
        TFileStream out(Path, TFileStream::TMode::Create);
        WriteFields(out);
        Bytes = out.Position();
        out.Commit();
    }
};

TFixture& Fixture() {
    // Built on the first call, which the read benchmarks make before their timed loop, so writing
    // the file is not measured there.
    static TFixture f;
    return f;
}

void BM_WriteFileStream(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("w.bin");
    int64_t bytes = 0;
    for (auto _ : state) {
        TFileStream out(path, TFileStream::TMode::Create);
        WriteFields(out);
        // Summed over the iterations, whereas the read benchmarks multiply one file size by the
        // iteration count.
        bytes += out.Position();
        out.Commit();
    }
    state.SetBytesProcessed(bytes);
}

void BM_WriteMemoryStream(benchmark::State& state) {
    int64_t bytes = 0;
    for (auto _ : state) {
        TMemoryStream out;
        WriteFields(out);
        bytes += out.Size();
    }
    state.SetBytesProcessed(bytes);
}

void BM_ReadFileStream(benchmark::State& state) {
    TFixture& f = Fixture();
    for (auto _ : state) {
        TFileStream in(f.Path, TFileStream::TMode::Read);
        benchmark::DoNotOptimize(ReadFields(in));
    }
    state.SetBytesProcessed(f.Bytes * state.iterations());
}

void BM_ReadBufferedStream(benchmark::State& state) {
    TFixture& f = Fixture();
    for (auto _ : state) {
        TFileStream in(f.Path, TFileStream::TMode::Read);
        TReadBufferFilter buffered(in);
        benchmark::DoNotOptimize(ReadFields(buffered));
    }
    state.SetBytesProcessed(f.Bytes * state.iterations());
}

} // namespace

BENCHMARK(BM_WriteFileStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteMemoryStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBufferedStream)->Unit(benchmark::kMillisecond);
