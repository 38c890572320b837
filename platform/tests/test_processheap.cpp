#include "ProcessHeap.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(ProcessHeap, PlanStart) {
    struct Case {
        const char* Name;
        const char* Tunables;
        const char* Mark;
        bool Available;
        bool Restart;
        std::string NewTunables;
        std::string NewMark;
        bool Restored;
        std::optional<std::string> Original;
    };
    const Case cases[] = {
        {"nothing set", nullptr, nullptr, true, true, "glibc.malloc.hugetlb=1", "-", false, std::nullopt},
        {"other tunables kept", "glibc.malloc.tcache_count=7", nullptr, true, true,
         "glibc.malloc.tcache_count=7:glibc.malloc.hugetlb=1", "=glibc.malloc.tcache_count=7", false,
         std::nullopt},
        {"set but empty", "", nullptr, true, true, "glibc.malloc.hugetlb=1", "=", false, std::nullopt},
        {"the user's own choice", "glibc.malloc.hugetlb=0", nullptr, true, false, "", "", false,
         std::nullopt},
        {"large pages switched off", nullptr, nullptr, false, false, "", "", false, std::nullopt},
        {"restarted, had none", "glibc.malloc.hugetlb=1", "-", true, false, "", "", true, std::nullopt},
        {"restarted, had some", "a=1:glibc.malloc.hugetlb=1", "=a=1", true, false, "", "", true, "a=1"},
        {"restarted, had an empty one", "glibc.malloc.hugetlb=1", "=", true, false, "", "", true, ""},
    };
    for (const Case& c : cases) {
        const ProcessHeap::TStartPlan plan = ProcessHeap::PlanStart(c.Tunables, c.Mark, c.Available);
        EXPECT_EQ(plan.Restart, c.Restart) << c.Name;
        EXPECT_EQ(plan.Tunables, c.NewTunables) << c.Name;
        EXPECT_EQ(plan.Mark, c.NewMark) << c.Name;
        EXPECT_EQ(plan.Restored, c.Restored) << c.Name;
        EXPECT_EQ(plan.OriginalTunables, c.Original) << c.Name;
    }
}

TEST(ProcessHeap, WatchedByTool) {
    const std::vector<std::string> plain = {"/lib/x86_64-linux-gnu/libQt6Core.so.6",
                                            "/lib64/ld-linux-x86-64.so.2"};
    std::vector<std::string> profiled = plain;
    profiled.insert(profiled.begin(), "/usr/lib/heaptrack/libheaptrack_preload.so");
    EXPECT_FALSE(ProcessHeap::WatchedByTool(nullptr, plain));
    EXPECT_FALSE(ProcessHeap::WatchedByTool("", plain));
    EXPECT_FALSE(ProcessHeap::WatchedByTool(" : ", plain));
    EXPECT_TRUE(ProcessHeap::WatchedByTool("/usr/libexec/valgrind/vgpreload_core-amd64-linux.so:"
                                           "/usr/libexec/valgrind/vgpreload_memcheck-amd64-linux.so",
                                           plain));
    // The heap profiler takes itself out of LD_PRELOAD once loaded.
    EXPECT_TRUE(ProcessHeap::WatchedByTool(nullptr, profiled));
    // The objects of this process are found (its own program and libraries).
    EXPECT_FALSE(ProcessHeap::LoadedObjects().empty());
}

// The probe started as the application starts, with GLIBC_TUNABLES as given (nullptr: unset):
// its lines of output.
QStringList RunProbe(const char* tunables) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QString::fromLatin1(ProcessHeap::TunablesVariable));
    environment.remove(QString::fromLatin1(ProcessHeap::RestartMark));
    if (tunables)
        environment.insert(QString::fromLatin1(ProcessHeap::TunablesVariable), QString::fromLatin1(tunables));
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(ONDA_PROCESSHEAP_PROBE), {QStringLiteral("one"), QStringLiteral("two words")});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0) return {};
    return QString::fromLocal8Bit(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(ProcessHeap, StartsAgainOnceAndPutsTheEnvironmentBack) {
    const bool restarts = ProcessHeap::Applies() && ProcessHeap::LargePagesAvailable();
    struct Case {
        const char* Tunables;
        QString Mark; // the mark the restarted image starts with
        QString Now;  // the environment the program goes on with, restarted or not
    };
    const Case cases[] = {
        {nullptr, QStringLiteral("[-]"), QStringLiteral("now (unset) (unset)")},
        {"glibc.malloc.tcache_count=7", QStringLiteral("[=glibc.malloc.tcache_count=7]"),
         QStringLiteral("now [glibc.malloc.tcache_count=7] (unset)")},
        {"", QStringLiteral("[=]"), QStringLiteral("now [] (unset)")},
    };
    for (const Case& c : cases) {
        const QStringList lines = RunProbe(c.Tunables);
        ASSERT_EQ(lines.size(), 4) << (c.Tunables ? c.Tunables : "unset");
        EXPECT_EQ(lines[0], QStringLiteral("started ") + (restarts ? c.Mark : QStringLiteral("(unset)")));
        EXPECT_EQ(lines[1], c.Now);
        EXPECT_EQ(lines[2], restarts ? QStringLiteral("large pages yes") : QStringLiteral("large pages no"));
        EXPECT_EQ(lines[3], QStringLiteral("args one two words"));
    }
    // A choice of the user's own is left alone.
    const QStringList own = RunProbe("glibc.malloc.hugetlb=0");
    ASSERT_EQ(own.size(), 4);
    EXPECT_EQ(own[0], QStringLiteral("started (unset)"));
    EXPECT_EQ(own[1], QStringLiteral("now [glibc.malloc.hugetlb=0] (unset)"));
    EXPECT_EQ(own[2], QStringLiteral("large pages no"));
}

} // namespace
