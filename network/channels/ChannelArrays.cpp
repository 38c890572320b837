#include "ChannelArrays.h"
#include "Sanitizers.h"

#include <cstdint>
#include <mutex>
#include <type_traits>

#include <sys/mman.h>

namespace ChannelArrays {

namespace {

constexpr std::size_t SizeClasses = MaxPooledBytes / Granule + 1;

#if ONDA_ADDRESS_SANITIZER
constexpr bool FromHeap = true;
#else
constexpr bool FromHeap = false;
#endif

// A block is aligned to its own size, so that the block of an array is found by masking its
// address; its first granule is this header.
constexpr std::size_t BlockSize = std::size_t{32} << 20;
// The size of a large page: the unit in which a block's memory is made present.
constexpr std::size_t PageRun = std::size_t{2} << 20;

struct TBlock {
    std::size_t Live = 0; // bytes of the arrays handed out and not yet returned
    TBlock* Next = nullptr;
};
static_assert(sizeof(TBlock) <= Granule);

struct TFreeArray {
    TFreeArray* Next;
};

// Constant-initialised and trivially destroyed, as lists that static objects hold are freed
// after main returns.
static_assert(std::is_trivially_destructible_v<std::mutex>);
std::mutex PoolLock;
TFreeArray* FreeArrays[SizeClasses];
TBlock* Blocks = nullptr;
char* BumpAt = nullptr;
char* BumpEnd = nullptr;
char* PresentEnd = nullptr; // the block's memory up to here has been made present
std::size_t InUse = 0;
std::size_t Held = 0;

TBlock& BlockOf(void* memory) {
    return *reinterpret_cast<TBlock*>(reinterpret_cast<std::uintptr_t>(memory) & ~(BlockSize - 1));
}

// A new block from the system, asked for large pages; under PoolLock.
TBlock* NewBlock() {
    // Twice the size mapped, the aligned block kept and the rest given back.
    void* mapped = mmap(nullptr, 2 * BlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    char* const start = static_cast<char*>(mapped);
    char* const base =
        reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(start) + BlockSize - 1) & ~(BlockSize - 1));
    if (base > start) munmap(start, static_cast<std::size_t>(base - start));
    if (char* const tail = base + BlockSize; tail < start + 2 * BlockSize)
        munmap(tail, static_cast<std::size_t>(start + 2 * BlockSize - tail));
#ifdef MADV_HUGEPAGE
    // Without large pages (not built in, switched off) the block works with small ones.
    madvise(base, BlockSize, MADV_HUGEPAGE);
#endif
    auto* block = new (base) TBlock;
    block->Next = Blocks;
    Blocks = block;
    Held += BlockSize;
    return block;
}

// Makes the current block's memory present up to at least end, a large page at a time, in one
// call each instead of one fault per small page (where large pages cannot be had, the small
// ones still come without a fault each); under PoolLock. A system without the call leaves the
// pages to their first touch.
void MakePresent(const char* end) {
    while (PresentEnd < end) {
#ifdef MADV_POPULATE_WRITE
        madvise(PresentEnd, PageRun, MADV_POPULATE_WRITE);
#endif
        PresentEnd += PageRun;
    }
}

} // namespace

void* Allocate(std::size_t bytes) {
    if (FromHeap || bytes > MaxPooledBytes) return ::operator new(bytes);
    const std::size_t sizeClass = bytes == 0 ? 1 : (bytes + Granule - 1) / Granule;
    const std::size_t size = sizeClass * Granule;
    const std::lock_guard lock(PoolLock);
    void* memory;
    if (TFreeArray* reused = FreeArrays[sizeClass]) {
        FreeArrays[sizeClass] = reused->Next;
        memory = reused;
    } else {
        if (static_cast<std::size_t>(BumpEnd - BumpAt) < size) {
            TBlock* block = NewBlock();
            BumpAt = reinterpret_cast<char*>(block) + Granule;
            BumpEnd = reinterpret_cast<char*>(block) + BlockSize;
            PresentEnd = reinterpret_cast<char*>(block);
        }
        memory = BumpAt;
        BumpAt += size;
        MakePresent(BumpAt);
    }
    BlockOf(memory).Live += size;
    InUse += size;
    return memory;
}

void Free(void* memory, std::size_t bytes) noexcept {
    if (!memory) return;
    if (FromHeap || bytes > MaxPooledBytes) {
        ::operator delete(memory);
        return;
    }
    const std::size_t sizeClass = bytes == 0 ? 1 : (bytes + Granule - 1) / Granule;
    const std::size_t size = sizeClass * Granule;
    const std::lock_guard lock(PoolLock);
    auto* freed = static_cast<TFreeArray*>(memory);
    freed->Next = FreeArrays[sizeClass];
    FreeArrays[sizeClass] = freed;
    BlockOf(memory).Live -= size;
    InUse -= size;
}

std::size_t ReleaseUnused() {
    const std::lock_guard lock(PoolLock);
    bool anyUnused = false;
    for (TBlock* block = Blocks; block; block = block->Next)
        anyUnused = anyUnused || block->Live == 0;
    if (!anyUnused) return 0;
    // Every array of an unused block is on a free list: those entries go first.
    for (TFreeArray*& head : FreeArrays) {
        TFreeArray** link = &head;
        while (*link) {
            if (BlockOf(*link).Live == 0)
                *link = (*link)->Next;
            else
                link = &(*link)->Next;
        }
    }
    std::size_t released = 0;
    TBlock** link = &Blocks;
    while (*link) {
        TBlock* block = *link;
        if (block->Live != 0) {
            link = &block->Next;
            continue;
        }
        *link = block->Next;
        if (BumpEnd && &BlockOf(BumpEnd - 1) == block) BumpAt = BumpEnd = PresentEnd = nullptr;
        munmap(block, BlockSize);
        released += BlockSize;
    }
    Held -= released;
    return released;
}

std::size_t PooledBytesInUse() {
    const std::lock_guard lock(PoolLock);
    return InUse;
}

std::size_t BlockBytes() {
    const std::lock_guard lock(PoolLock);
    return Held;
}

} // namespace ChannelArrays
