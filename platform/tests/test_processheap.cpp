// The process's heap as the program has it: this test program links it as the program does.

#include "FileAccess.h"
#include "HeapReuse.h"
#include "OndaError.h"
#include "ProcessHeap.h"
#include "Sanitizers.h"

#include <QBuffer>
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sys/resource.h>
#include <thread>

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

// The probe started with the two variables that steer heaps as given (nullptr: unset): its
// lines of output.
QStringList RunProbe(const char* tunables, const char* largePages) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("GLIBC_TUNABLES"));
    environment.remove(QStringLiteral("MIMALLOC_LARGE_OS_PAGES"));
    if (tunables) environment.insert(QStringLiteral("GLIBC_TUNABLES"), QString::fromLatin1(tunables));
    if (largePages)
        environment.insert(QStringLiteral("MIMALLOC_LARGE_OS_PAGES"), QString::fromLatin1(largePages));
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(ONDA_HEAP_PROBE), {QStringLiteral("one"), QStringLiteral("two words")});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(ProcessHeap, StartsInSmallPagesAndTakesLargePagesOnceStarted) {
    const QByteArray system = SystemLargePages();
    // With the large-page heap, the mappings it makes once the program has started carry the
    // advice where the system gives large pages (a system that gives them to every process needs
    // none, and one that has them switched off is not asked), and so do those it held by then
    // (their rest is handed out first); start-up's carry none while it runs. The user's own
    // choice holds from the first block on.
    const bool linked = ProcessHeap::AllocatorLinked();
    const bool looked = system == "madvise";
    struct Case {
        const char* Name;
        const char* Tunables;
        const char* LargePages;
        bool AsksAtStart;
        bool AsksStarted;
        QString Environment;
    };
    const Case cases[] = {
        {"nothing set", nullptr, nullptr, false, linked, QStringLiteral("environment (unset) (unset)")},
        {"the C library's settings", "glibc.malloc.tcache_count=7", nullptr, false, linked,
         QStringLiteral("environment [glibc.malloc.tcache_count=7] (unset)")},
        {"the user's own choice", nullptr, "0", false, false, QStringLiteral("environment (unset) [0]")},
        {"the user's own yes", nullptr, "1", linked, linked, QStringLiteral("environment (unset) [1]")},
    };
    auto yesNo = [](bool yes) { return yes ? QStringLiteral("yes") : QStringLiteral("no"); };
    for (const Case& c : cases) {
        const QStringList lines = RunProbe(c.Tunables, c.LargePages);
        ASSERT_EQ(lines.size(), 8) << c.Name;
        // Not started again: the process keeps its own name.
        EXPECT_EQ(lines[0], QStringLiteral("name heap_probe")) << c.Name;
        EXPECT_EQ(lines[1], QStringLiteral("asks ") + yesNo(c.AsksAtStart)) << c.Name;
        EXPECT_EQ(lines[3], QStringLiteral("started asks ") + yesNo(c.AsksStarted)) << c.Name;
        if (looked) {
            EXPECT_EQ(lines[2], QStringLiteral("advice %1 %1").arg(yesNo(c.AsksAtStart))) << c.Name;
            EXPECT_EQ(lines[4], QStringLiteral("started advice %1 %1").arg(yesNo(c.AsksStarted))) << c.Name;
        }
        // Nothing is added to what the program hands on.
        EXPECT_EQ(lines[5], c.Environment) << c.Name;
        // The program's own operator new, which passes through malloc where tools watch it, not
        // the allocator library's.
        if (linked) {
            EXPECT_EQ(lines[6], QStringLiteral("new from heap_probe")) << c.Name;
        }
        EXPECT_EQ(lines[7], QStringLiteral("args one two words")) << c.Name;
    }
}

} // namespace

namespace {

// A print job's scope keeps freed memory, nested scopes too, and lets the heap give it back once
// the last has ended; a sanitizer's heap is left alone.
TEST(HeapReuseTest, KeepsFreedMemoryWhileAScopeLives) {
#if ONDA_ADDRESS_SANITIZER || ONDA_THREAD_SANITIZER
    const bool keeps = false;
#else
    const bool keeps = true;
#endif
    EXPECT_FALSE(THeapReuse::Keeping());
    {
        const THeapReuse outer;
        EXPECT_EQ(THeapReuse::Keeping(), keeps);
        {
            const THeapReuse inner;
            EXPECT_EQ(THeapReuse::Keeping(), keeps);
        }
        EXPECT_EQ(THeapReuse::Keeping(), keeps);
    }
    EXPECT_FALSE(THeapReuse::Keeping());
}

// The buffers a PDF page is compressed through (two of 10 MB, the page's few dozen KB read into
// one) freed and taken again page after page within one scope come back as present memory: the
// later pages fault in no page of them anew.
TEST(HeapReuseTest, APagesBuffersComeBackWithoutFaults) {
#if ONDA_ADDRESS_SANITIZER || ONDA_THREAD_SANITIZER
    GTEST_SKIP() << "a sanitizer's heap keeps nothing";
#else
    constexpr qsizetype ChunkBytes = qsizetype(10) << 20;
    constexpr qsizetype PageBytes = qsizetype(56) << 10; // 14 small pages
    constexpr int Pages = 30;
    auto faults = [] {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_minflt;
    };
    QByteArray content(PageBytes, 'x');
    const THeapReuse scope;
    auto page = [&] {
        QBuffer source(&content);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QByteArray out;
        out.resize(ChunkBytes);
        const QByteArray in = source.read(ChunkBytes);
        std::memcpy(out.data(), in.constData(), size_t(in.size()));
        ASSERT_EQ(in.size(), PageBytes);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    page(); // the first takes its pages
    const long before = faults();
    for (int i = 1; i < Pages; ++i)
        page();
    // Taken anew on every page they would be 29 x 28 at least; a few may come from anything else.
    EXPECT_LT(faults() - before, 28);
#endif
}

} // namespace
