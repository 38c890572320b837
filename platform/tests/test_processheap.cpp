// The process's heap as the program has it: this test program links it as the program does.

#include "FileAccess.h"
#include "OndaError.h"
#include "ProcessHeap.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

// The system's choice of large pages: "always", "madvise" or "never" (empty where it has none).
QByteArray SystemLargePages() {
    QByteArray modes;
    try {
        modes = ReadWholeFile(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"), 4096);
    } catch (const EOndaError&) {
        return {};
    }
    const qsizetype open = modes.indexOf('[');
    const qsizetype close = modes.indexOf(']', open);
    return open >= 0 && close > open ? modes.mid(open + 1, close - open - 1) : QByteArray();
}

// The process's resident memory in bytes.
double ResidentBytes() {
    const QList<QByteArray> fields = ReadWholeFile(QStringLiteral("/proc/self/statm"), 4096).split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

// The probe started with the two variables that steer heaps as given (nullptr: unset): its
// lines of output.
QStringList RunProbe(const char* tunables, const char* mallocConf) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("GLIBC_TUNABLES"));
    environment.remove(QStringLiteral("MALLOC_CONF"));
    if (tunables) environment.insert(QStringLiteral("GLIBC_TUNABLES"), QString::fromLatin1(tunables));
    if (mallocConf) environment.insert(QStringLiteral("MALLOC_CONF"), QString::fromLatin1(mallocConf));
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(ONDA_HEAP_PROBE), {QStringLiteral("one"), QStringLiteral("two words")});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(ProcessHeap, StartsOnceWithTheHeapInLargePages) {
    const QByteArray system = SystemLargePages();
    // With the large-page heap, its mappings carry the advice where the system gives large pages
    // on advice; where it gives them to every process none is needed, so none is looked for.
    const bool advised = ONDA_HEAP_JEMALLOC && system == "madvise";
    const bool looked = system != "always";
    struct Case {
        const char* Name;
        const char* Tunables;
        const char* MallocConf;
        QString Setting;
        bool Advice;
        QString Environment;
    };
    const Case cases[] = {
        {"nothing set", nullptr, nullptr, QStringLiteral("always"), advised,
         QStringLiteral("environment (unset) (unset)")},
        {"the C library's settings", "glibc.malloc.tcache_count=7", nullptr, QStringLiteral("always"),
         advised, QStringLiteral("environment [glibc.malloc.tcache_count=7] (unset)")},
        {"the user's own choice", nullptr, "thp:never", QStringLiteral("never"), false,
         QStringLiteral("environment (unset) [thp:never]")},
        {"another setting of the user's", nullptr, "dirty_decay_ms:5000", QStringLiteral("always"), advised,
         QStringLiteral("environment (unset) [dirty_decay_ms:5000]")},
    };
    for (const Case& c : cases) {
        const QStringList lines = RunProbe(c.Tunables, c.MallocConf);
        ASSERT_EQ(lines.size(), 5) << c.Name;
        // Not started again: the process keeps its own name.
        EXPECT_EQ(lines[0], QStringLiteral("name heap_probe")) << c.Name;
        EXPECT_EQ(lines[1], QStringLiteral("setting ") + (ONDA_HEAP_JEMALLOC ? c.Setting : QString()))
            << c.Name;
        if (looked) {
            EXPECT_EQ(lines[2], c.Advice ? QStringLiteral("advice yes") : QStringLiteral("advice no"))
                << c.Name;
        }
        // Nothing is added to what the program hands on.
        EXPECT_EQ(lines[3], c.Environment) << c.Name;
        EXPECT_EQ(lines[4], QStringLiteral("args one two words")) << c.Name;
    }
}

TEST(ProcessHeap, FreedMemoryGoesBackToTheSystem) {
    if (!ONDA_HEAP_JEMALLOC) GTEST_SKIP() << "a sanitizer's heap keeps what is freed";
    // About 86 MB in blocks of the sizes a project's objects have, each written.
    constexpr int Count = 300000;
    std::vector<std::unique_ptr<char[]>> blocks(Count);
    for (int i = 0; i < Count; ++i) {
        const std::size_t size = 64 + 64 * std::size_t(i % 8);
        blocks[i] = std::make_unique<char[]>(size);
        std::memset(blocks[i].get(), 1, size);
    }
    const double held = ResidentBytes();
    blocks.clear();
    blocks.shrink_to_fit();
    ProcessHeap::ReleaseFreeMemory();
    const double after = ResidentBytes();
    EXPECT_LT(after, held - 64e6) << "held " << held / 1e6 << " MB, after " << after / 1e6 << " MB";
}

} // namespace
