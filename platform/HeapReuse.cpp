#include "HeapReuse.h"

#include "Sanitizers.h"
#include <mutex>

// The large-page heap's allocator is linked into the program, the developer tool and the
// benchmarks only (ProcessHeap.h): its functions are taken where they are, weakly, and nothing is
// done where they are not.
#if __has_include(<mimalloc.h>) && !ONDA_ADDRESS_SANITIZER
#include <mimalloc.h>
#pragma weak mi_option_get
#pragma weak mi_option_set
#pragma weak mi_reserve_os_memory
#define ONDA_HEAP_REUSE_OPTIONS 1
#endif

// The C library's heap (the tests) gives the top of its heap back to the
// system whenever more than a threshold of it is free, and takes blocks above another threshold
// from the system each time: a page's two buffers of 10 MB were mapped, touched and given back
// at every page. While memory is kept both thresholds are raised, so that the buffers stay in
// the heap for the next page; the last scope sets the library's own defaults again and gives
// back what is free. A sanitizer's heap has neither threshold.
#if defined(__GLIBC__) && !ONDA_ADDRESS_SANITIZER && !ONDA_THREAD_SANITIZER
#include <malloc.h>
#define ONDA_HEAP_REUSE_C_LIBRARY 1
#endif

namespace {

std::mutex gReuseLock;
#if ONDA_HEAP_REUSE_C_LIBRARY
// Blocks below this are taken from the heap (the library's largest threshold); freed memory
// below twice that stays with it.
constexpr int KeptBlockBytes = 32 << 20;
constexpr int CLibraryDefaultThreshold = 128 * 1024;
bool gCLibraryKeeping = false;
#endif
int gReuseScopes = 0;
#if ONDA_HEAP_REUSE_OPTIONS
long gSavedDecommit = 1;
bool gAreaReserved = false;

// The address space the heap takes its large blocks from while memory is kept, reserved once
// and committed whole (its pages become present only as they are touched). Without it a freed
// block of that size goes back to the system whole, kept or not; and the heap hands the pages of
// a block freed into an area committed only as used back to the system at once, so that a
// page's buffers were faulted in afresh on every page however the options were set.
constexpr size_t ReuseAreaBytes = size_t(128) << 20;
#endif

bool AllocatorPresent() {
#if ONDA_HEAP_REUSE_OPTIONS
    return &mi_option_get != nullptr && &mi_option_set != nullptr && &mi_reserve_os_memory != nullptr;
#else
    return false;
#endif
}

} // namespace

THeapReuse::THeapReuse() {
    const std::lock_guard<std::mutex> guard(gReuseLock);
    if (gReuseScopes++ > 0) return;
#if ONDA_HEAP_REUSE_C_LIBRARY
    if (!AllocatorPresent())
        gCLibraryKeeping = mallopt(M_MMAP_THRESHOLD, KeptBlockBytes) == 1 &&
                           mallopt(M_TRIM_THRESHOLD, 2 * KeptBlockBytes) == 1;
#endif
    if (!AllocatorPresent()) return;
#if ONDA_HEAP_REUSE_OPTIONS
    if (!gAreaReserved) gAreaReserved = mi_reserve_os_memory(ReuseAreaBytes, true, true) == 0;
    gSavedDecommit = mi_option_get(mi_option_allow_decommit);
    mi_option_set(mi_option_allow_decommit, 0);
#endif
}

THeapReuse::~THeapReuse() {
    const std::lock_guard<std::mutex> guard(gReuseLock);
    if (--gReuseScopes > 0) return;
#if ONDA_HEAP_REUSE_C_LIBRARY
    if (gCLibraryKeeping) {
        mallopt(M_MMAP_THRESHOLD, CLibraryDefaultThreshold);
        mallopt(M_TRIM_THRESHOLD, CLibraryDefaultThreshold);
        malloc_trim(0);
        gCLibraryKeeping = false;
    }
#endif
    if (!AllocatorPresent()) return;
#if ONDA_HEAP_REUSE_OPTIONS
    mi_option_set(mi_option_allow_decommit, gSavedDecommit);
#endif
}

bool THeapReuse::Keeping() {
    const std::lock_guard<std::mutex> guard(gReuseLock);
#if ONDA_HEAP_REUSE_C_LIBRARY
    if (gCLibraryKeeping) return true;
#endif
#if ONDA_HEAP_REUSE_OPTIONS
    return gReuseScopes > 0 && AllocatorPresent() && mi_option_get(mi_option_allow_decommit) == 0;
#else
    return false;
#endif
}
