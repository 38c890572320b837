#pragma once
// What the benchmarks of the program as a whole share: each measure is a process of its own,
// forked from a benchmark's process that never starts Qt, which writes its figures into a pipe
// and ends; files the measures need are made by a child process before them.

#include <QApplication>

#include <cstdio>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace forked {

inline int64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The widget application of a child process, made on the first call.
inline QApplication& ChildApplication() {
    static int argc = 1;
    static char name[] = "ondaschema_bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// Runs make() in a child process; make ends the process (status 0 when it made what it was to
// make). True when the child ended with 0.
template <class Make>
bool MadeInChild(Make make) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        make();
        _exit(1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs measure(pipe) in a child process, which writes the figures into the pipe and ends (status
// 0). The figures, read back, as soon as the child wrote them; `end` is the time the child's
// end was seen. An empty problem when the child measured and ended well.
template <class Figures, class Measure>
std::string MeasureInChild(Measure measure, Figures& figures, int64_t& end) {
    int ends[2];
    if (pipe(ends) != 0) return "no pipe";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        measure(ends[1]);
        _exit(5);
    }
    close(ends[1]);
    const bool read = ::read(ends[0], &figures, sizeof figures) == sizeof figures;
    close(ends[0]);
    int status = 0;
    const bool ended = child > 0 && waitpid(child, &status, 0) == child;
    end = MonotonicNanoseconds();
    if (!read || !ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the program's process failed (status " + std::to_string(status) + ")";
    return {};
}

} // namespace forked
