#pragma once
// The C library's heap in 2 MiB pages. Opening a large project takes a few hundred megabytes
// of small allocations; in 4 KiB pages every one of them is a page fault on its first touch,
// which costs more than the opening's own work. The C library asks for large pages only when
// told so at process start (its tunable glibc.malloc.hugetlb), so the program starts itself
// again, once, with that setting; the restarted program puts the environment back as it was,
// so that nothing it launches inherits the setting.
//
// Nothing is done where it cannot help or was decided already: another C library or system,
// large pages switched off in the system, a sanitizer's heap, a program started with
// preloaded libraries (valgrind, heaptrack and other tools that watch the process would lose
// it), a GLIBC_TUNABLES that names the setting (glibc.malloc.hugetlb=0 keeps the ordinary heap).

#include <optional>
#include <string>
#include <vector>

namespace ProcessHeap {

// The variable that carries the environment's own GLIBC_TUNABLES into the restarted program:
// "-" when it had none, "=" followed by its value otherwise.
inline constexpr const char* RestartMark = "ONDA_HEAP_RESTART";
inline constexpr const char* TunablesVariable = "GLIBC_TUNABLES";
inline constexpr const char* LargePagesTunable = "glibc.malloc.hugetlb";

// What the start decides from the environment (nullptr: the variable is not set).
struct TStartPlan {
    // Start again with these two variables set.
    bool Restart = false;
    std::string Tunables;
    std::string Mark;
    // This is the restarted program: GLIBC_TUNABLES goes back to this (nullopt: unset), the mark
    // is removed.
    bool Restored = false;
    std::optional<std::string> OriginalTunables;
};
TStartPlan PlanStart(const char* tunables, const char* mark, bool largePagesAvailable);

// Whether a tool watches the process: LD_PRELOAD (nullptr: unset) names libraries, or one of
// the loaded objects (their names) is a heap profiler's that took itself out of LD_PRELOAD.
bool WatchedByTool(const char* preload, const std::vector<std::string>& loaded);
// The names of the objects loaded into this process.
std::vector<std::string> LoadedObjects();

// Whether this build starts again at all: the GNU C library on Linux, without a sanitizer.
bool Applies();

// Whether the system hands out large pages to a process that asks (transparent huge pages not
// switched off).
bool LargePagesAvailable();

// At the very start of main, before any thread or library object exists: starts the program
// again as described above, or puts the environment back in the restarted one. Returns when the
// program is to go on (also when starting again failed).
void UseLargePages(char** argv);

} // namespace ProcessHeap
