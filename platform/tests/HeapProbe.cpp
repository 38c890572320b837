// Starts as the program does (linked with the process's heap) and prints one line each: its own
// process name, whether its heap asks for large pages as it starts, whether the mappings that
// hold a block made before main and its small blocks carry the large-page advice, the same two
// lines once it has asked for large pages as the started program does (for the block made before
// main, whose mapping it already held, and for blocks made after), the two variables that steer
// heaps as it goes on with them, the file that holds the operator new its allocations reach, and
// its arguments.

#include "FileAccess.h"
#include "ProcessHeap.h"

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <dlfcn.h>

namespace {

// A file of the process's own, through the program's bounded read.
QByteArray ProcFile(const char* path) {
    return ReadWholeFile(QString::fromLatin1(path), 64 << 20);
}

// Whether the mapping holding address carries the large-page advice ("hg" among its flags).
bool AdvisedForLargePages(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool inMapping = false;
    for (const QByteArray& line : ProcFile("/proc/self/smaps").split('\n')) {
        // A mapping's first line: "start-end perms offset dev inode [name]", the addresses in
        // hexadecimal; the lines of its fields ("Rss:", "VmFlags:") have no dash in their name.
        const qsizetype dash = line.indexOf('-');
        const qsizetype blank = line.indexOf(' ');
        if (dash > 0 && blank > dash) {
            bool startRead = false;
            bool endRead = false;
            const auto start = line.left(dash).toULongLong(&startRead, 16);
            const auto end = line.mid(dash + 1, blank - dash - 1).toULongLong(&endRead, 16);
            inMapping = startRead && endRead && start <= at && at < end;
        } else if (inMapping && line.startsWith("VmFlags:")) {
            return line.contains(" hg");
        }
    }
    return false;
}

// A block made while the libraries start, before main.
const std::unique_ptr<char[]> EarlyBlock = std::make_unique<char[]>(200);

// The file name of the object that holds the operator new a new expression reaches.
std::string OperatorNewHolder() {
    void* (*const allocate)(std::size_t) = &::operator new;
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(allocate), &info) || !info.dli_fname) return "(unknown)";
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName().toStdString();
}

std::string Now(const char* name) {
    const char* value = std::getenv(name);
    return value ? "[" + std::string(value) + "]" : "(unset)";
}

} // namespace

int main(int argc, char** argv) {
    // Many small blocks, so that the heap holds more than its first pages.
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 20000; ++i)
        blocks.push_back(std::make_unique<char[]>(200));
    std::printf("name %s\n", ProcFile("/proc/self/comm").trimmed().constData());
    std::printf("asks %s\n", ProcessHeap::AsksForLargePages() ? "yes" : "no");
    std::printf("advice %s %s\n", AdvisedForLargePages(EarlyBlock.get()) ? "yes" : "no",
                AdvisedForLargePages(blocks[blocks.size() / 2].get()) ? "yes" : "no");
    // Started: more small blocks than the memory the heap holds so far, so that the last ones
    // lie in memory it takes after the call.
    ProcessHeap::UseLargePages();
    std::printf("started asks %s\n", ProcessHeap::AsksForLargePages() ? "yes" : "no");
    std::vector<std::unique_ptr<char[]>> later;
    for (int i = 0; i < 400000; ++i)
        later.push_back(std::make_unique<char[]>(200));
    std::printf("started advice %s %s\n", AdvisedForLargePages(EarlyBlock.get()) ? "yes" : "no",
                AdvisedForLargePages(later.back().get()) ? "yes" : "no");
    std::printf("environment %s %s\n", Now("GLIBC_TUNABLES").c_str(), Now("MIMALLOC_LARGE_OS_PAGES").c_str());
    std::printf("new from %s\n", OperatorNewHolder().c_str());
    std::printf("args");
    for (int i = 1; i < argc; ++i)
        std::printf(" %s", argv[i]);
    std::printf("\n");
    return 0;
}
