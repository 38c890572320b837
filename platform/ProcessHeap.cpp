#include "ProcessHeap.h"

#if ONDA_HEAP_JEMALLOC
#include <jemalloc/jemalloc.h>
#define ONDA_TEXT(x) #x
#define ONDA_NUMBER_TEXT(x) ONDA_TEXT(x)

// The configuration the allocator reads before its first allocation, from the binary itself
// (declared by the allocator's header; the library's link options keep this definition in every
// program that links it). Large pages for the heap's mappings and for the allocator's records.
const char* malloc_conf = "thp:always,metadata_thp:always";
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ProcessHeap {

std::string LargePageSetting() {
#if ONDA_HEAP_JEMALLOC
    const char* setting = nullptr;
    std::size_t size = sizeof(setting);
    if (mallctl("opt.thp", &setting, &size, nullptr, 0) == 0 && setting) return setting;
#endif
    return {};
}

void ReleaseFreeMemory() {
#if ONDA_HEAP_JEMALLOC
    // The blocks this thread keeps for its next allocations first, then every arena's unused
    // pages.
    mallctl("thread.tcache.flush", nullptr, nullptr, nullptr, 0);
    mallctl("arena." ONDA_NUMBER_TEXT(MALLCTL_ARENAS_ALL) ".purge", nullptr, nullptr, nullptr, 0);
#elif defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace ProcessHeap
