#include "ProcessHeap.h"

#include "FileAccess.h"
#include "OndaError.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>

#if defined(__linux__)
#include <link.h>
#include <unistd.h>
#endif

namespace ProcessHeap {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SanitizerHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SanitizerHeap = true;
#else
constexpr bool SanitizerHeap = false;
#endif
#else
constexpr bool SanitizerHeap = false;
#endif

#if defined(__linux__) && defined(__GLIBC__)
constexpr bool GlibcOnLinux = true;
#else
constexpr bool GlibcOnLinux = false;
#endif

void SetOrUnset(const char* name, const std::optional<std::string>& value) {
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

} // namespace

TStartPlan PlanStart(const char* tunables, const char* mark, bool largePagesAvailable) {
    TStartPlan plan;
    if (mark) {
        plan.Restored = true;
        if (mark[0] == '=') plan.OriginalTunables = std::string(mark + 1);
        return plan;
    }
    if (!largePagesAvailable) return plan;
    const std::string given = tunables ? tunables : "";
    if (given.find(LargePagesTunable) != std::string::npos) return plan;
    plan.Restart = true;
    const std::string setting = std::string(LargePagesTunable) + "=1";
    plan.Tunables = given.empty() ? setting : given + ":" + setting;
    plan.Mark = tunables ? "=" + given : "-";
    return plan;
}

bool WatchedByTool(const char* preload, const std::vector<std::string>& loaded) {
    // Blanks and colons separate the names; nothing else is no library.
    for (const char* c = preload; c && *c; ++c)
        if (*c != ' ' && *c != ':') return true;
    for (const std::string& name : loaded)
        if (name.find("libheaptrack") != std::string::npos) return true;
    return false;
}

std::vector<std::string> LoadedObjects() {
    std::vector<std::string> names;
#if defined(__linux__)
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
            return 0;
        },
        &names);
#endif
    return names;
}

bool Applies() {
    return GlibcOnLinux && !SanitizerHeap;
}

bool LargePagesAvailable() {
    // One line naming the modes, the chosen one in brackets: "always [madvise] never".
    QByteArray modes;
    try {
        modes = ReadWholeFile(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"), 4096);
    } catch (const EOndaError&) {
        return false;
    }
    return !modes.isEmpty() && !modes.contains("[never]");
}

void UseLargePages(char** argv) {
    if (!Applies() || !argv || !argv[0] || WatchedByTool(std::getenv("LD_PRELOAD"), LoadedObjects())) return;
    const char* mark = std::getenv(RestartMark);
    const TStartPlan plan = PlanStart(std::getenv(TunablesVariable), mark, mark || LargePagesAvailable());
    if (plan.Restored) {
        SetOrUnset(TunablesVariable, plan.OriginalTunables);
        unsetenv(RestartMark);
        return;
    }
    if (!plan.Restart) return;
#if defined(__linux__)
    const char* const original = std::getenv(TunablesVariable);
    const std::optional<std::string> before = original ? std::optional<std::string>(original) : std::nullopt;
    setenv(TunablesVariable, plan.Tunables.c_str(), 1);
    setenv(RestartMark, plan.Mark.c_str(), 1);
    execv("/proc/self/exe", argv);
    // Not started again: this program goes on with the ordinary heap and its own environment.
    SetOrUnset(TunablesVariable, before);
    unsetenv(RestartMark);
#endif
}

} // namespace ProcessHeap
