#include "ProcessHeap.h"

#if ONDA_HEAP_MIMALLOC
#include "FileAccess.h"
#include "OndaError.h"

#include <mimalloc.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace {

// Whether the user's environment set the allocator's large-page option when the process
// started (the allocator reads it there; UseLargePages leaves it as the user set it).
bool gUserChoseLargePages = false;

// Notes the user's choice before any library starts (the environment as the process got it).
void NoteUserChoice(int, char**, char** environment) {
    static constexpr char Name[] = "MIMALLOC_LARGE_OS_PAGES=";
    for (char** entry = environment; entry && *entry; ++entry)
        if (std::strncmp(*entry, Name, sizeof Name - 1) == 0) gUserChoseLargePages = true;
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
    if (size == 0) size = 1;
    // aligned_alloc takes whole multiples of the alignment.
    if (alignment) size = (size + alignment - 1) / alignment * alignment;
    for (;;) {
        if (void* memory = alignment ? std::aligned_alloc(alignment, size) : std::malloc(size)) return memory;
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void* AllocateOrNull(std::size_t size, std::size_t alignment) noexcept {
    try {
        return AllocateOrThrow(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The mappings that hold the heap's memory when it is asked for large pages: the allocator keeps
// handing out the rest of them (start-up took a few megabytes of its first 32 MiB) before it maps
// more, and that rest would stay in small pages, a page fault each 4 KiB. Advised, the parts of
// them that start-up has not touched take large pages when first touched; what start-up touched
// keeps its small pages (the system may merge them later, as it may in any advised mapping). Only
// the private anonymous mappings that hold a page of the heap are advised.
void AdviseHeldMappings() {
    std::vector<std::uintptr_t> held;
    mi_heap_visit_blocks(
        mi_heap_get_default(), false,
        [](const mi_heap_t*, const mi_heap_area_t* area, void*, size_t, void* arg) {
            if (area && area->blocks)
                static_cast<std::vector<std::uintptr_t>*>(arg)->push_back(
                    reinterpret_cast<std::uintptr_t>(area->blocks));
            return true;
        },
        &held);
    if (held.empty()) return;
    std::sort(held.begin(), held.end());
    // The process's own mappings, a few hundred lines; without them the heap stays as it is.
    constexpr int64_t MaxMapsBytes = int64_t(16) << 20;
    QByteArray maps;
    try {
        maps = ReadWholeFile(QStringLiteral("/proc/self/maps"), MaxMapsBytes);
    } catch (const EOndaError&) {
        return;
    }
    for (const QByteArray& line : maps.split('\n')) {
        unsigned long long start = 0, end = 0, offset = 0, inode = 0;
        char permissions[8] = {};
        unsigned device[2] = {};
        int named = 0;
        if (std::sscanf(line.constData(), "%llx-%llx %7s %llx %x:%x %llu %n", &start, &end, permissions,
                        &offset, &device[0], &device[1], &inode, &named) < 7)
            continue;
        // Anonymous: no file, no name ("[stack]" and the like have one).
        if (inode != 0 || std::strcmp(permissions, "rw-p") != 0 ||
            (named > 0 && named < line.size() && line[named] > ' '))
            continue;
        const auto first = std::lower_bound(held.begin(), held.end(), std::uintptr_t(start));
        if (first == held.end() || *first >= end) continue;
        madvise(reinterpret_cast<void*>(start), size_t(end - start), MADV_HUGEPAGE);
    }
}

} // namespace

// Run by the dynamic loader before the initialisation of every library, the allocator's own and
// its first allocation included (an executable's pre-initialisation array). The library's link
// options keep this file in every program that links the library.
extern "C" {
__attribute__((section(".preinit_array"), used)) void (*onda_heap_preinit)(int, char**,
                                                                           char**) = &NoteUserChoice;
}

// The allocator's library brings operators new and delete of its own, which would reach it
// without passing through malloc and free: tools that watch a program through them (heaptrack)
// would miss every C++ allocation. The program's own operators, found before any library's,
// pass through malloc and free.
void* operator new(std::size_t size) {
    return AllocateOrThrow(size, 0);
}
void* operator new[](std::size_t size) {
    return AllocateOrThrow(size, 0);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ProcessHeap {

bool AllocatorLinked() {
#if ONDA_HEAP_MIMALLOC
    return true;
#else
    return false;
#endif
}

bool AsksForLargePages() {
#if ONDA_HEAP_MIMALLOC
    return mi_option_is_enabled(mi_option_large_os_pages);
#else
    return false;
#endif
}

void UseLargePages(bool use) {
#if ONDA_HEAP_MIMALLOC
    if (gUserChoseLargePages) return;
    mi_option_set(mi_option_large_os_pages, use ? 1 : 0);
    if (use) AdviseHeldMappings();
#else
    (void)use;
#endif
}

void ReleaseFreeMemory() {
#if ONDA_HEAP_MIMALLOC
    mi_collect(true);
#elif defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace ProcessHeap
