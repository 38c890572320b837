#include "ProcessHeap.h"

#if ONDA_HEAP_MIMALLOC
#include <mimalloc.h>

#include <cstdlib>
#include <cstring>
#include <new>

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
    if (!gUserChoseLargePages) mi_option_set(mi_option_large_os_pages, use ? 1 : 0);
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
