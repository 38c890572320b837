// Starts as the application does, then prints one line each: the restart mark of the
// environment this process image was started with, the GLIBC_TUNABLES and mark it goes on with,
// whether the heap asks for large pages once it has grown, and its arguments.

#include "ProcessHeap.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string StartedWith(const std::string& name) {
    std::ifstream file("/proc/self/environ", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string key = name + "=";
    size_t at = 0;
    while (at < all.size()) {
        const size_t end = all.find('\0', at);
        const std::string entry = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (entry.compare(0, key.size(), key) == 0) return "[" + entry.substr(key.size()) + "]";
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return "(unset)";
}

// Whether the heap's mapping carries the large-page advice ("hg" among its flags).
bool HeapAsksForLargePages() {
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool inHeap = false;
    while (std::getline(maps, line)) {
        if (line.find(" [heap]") != std::string::npos)
            inHeap = true;
        else if (inHeap && line.compare(0, 8, "VmFlags:") == 0)
            return line.find(" hg") != std::string::npos;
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
