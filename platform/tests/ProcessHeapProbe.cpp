// Starts as the application does, then prints one line each: the restart mark of the
// environment this process image was started with, the GLIBC_TUNABLES and mark it goes on with,
// whether the heap asks for large pages once it has grown, and its arguments.

#include "FileAccess.h"
#include "ProcessHeap.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// A file of the process's own, through the program's bounded read.
QByteArray ProcFile(const char* path) {
    return ReadWholeFile(QString::fromLatin1(path), 64 << 20);
}

std::string StartedWith(const std::string& name) {
    const QByteArray key = QByteArray::fromStdString(name + "=");
    for (const QByteArray& entry : ProcFile("/proc/self/environ").split('\0'))
        if (entry.startsWith(key)) return "[" + entry.mid(key.size()).toStdString() + "]";
    return "(unset)";
}

// Whether the heap's mapping carries the large-page advice ("hg" among its flags).
bool HeapAsksForLargePages() {
    bool inHeap = false;
    for (const QByteArray& line : ProcFile("/proc/self/smaps").split('\n')) {
        if (line.contains(" [heap]"))
            inHeap = true;
        else if (inHeap && line.startsWith("VmFlags:"))
            return line.contains(" hg");
    }
    return false;
}

std::string Now(const char* name) {
    const char* value = std::getenv(name);
    return value ? "[" + std::string(value) + "]" : "(unset)";
}

} // namespace

int main(int argc, char** argv) {
    ProcessHeap::UseLargePages(argv);
    // Many small blocks, so that the heap grows past its first pages.
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 20000; ++i)
        blocks.push_back(std::make_unique<char[]>(200));
    std::printf("started %s\n", StartedWith(ProcessHeap::RestartMark).c_str());
    std::printf("now %s %s\n", Now(ProcessHeap::TunablesVariable).c_str(),
                Now(ProcessHeap::RestartMark).c_str());
    std::printf("large pages %s\n", HeapAsksForLargePages() ? "yes" : "no");
    std::printf("args");
    for (int i = 1; i < argc; ++i)
        std::printf(" %s", argv[i]);
    std::printf("\n");
    return 0;
}
