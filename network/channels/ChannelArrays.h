#pragma once
// Memory for the channel arrays of channel lists. A large network keeps an array of about a
// hundred channels at every port, a few hundred megabytes in all that its first calculation
// writes for the first time; taken page by page from the ordinary heap, that first touch costs
// one page fault every 4 KiB and outweighs the calculation. The arrays are therefore cut from
// large blocks that the system is asked to back with 2 MiB pages where it can, one free list
// per size (in steps of 64 bytes) up to MaxPooledBytes; larger arrays come from the heap.
//
// A block's memory stays with the process while any array in it lives; ReleaseUnused gives
// back the blocks that hold none. Built with the address sanitizer, every array comes from the
// heap so that the sanitizer sees each one.

#include <cstddef>
#include <limits>
#include <new>

namespace ChannelArrays {

inline constexpr std::size_t Granule = 64;
inline constexpr std::size_t MaxPooledBytes = 64 * 1024;

// Memory for bytes (aligned to 64 bytes when pooled); raises std::bad_alloc.
void* Allocate(std::size_t bytes);
// Returns memory Allocate gave for the same number of bytes.
void Free(void* memory, std::size_t bytes) noexcept;
// Gives the blocks holding no array back to the system; returns how many bytes went.
std::size_t ReleaseUnused();
// Bytes of the live arrays taken from blocks, and the bytes of the blocks themselves.
std::size_t PooledBytesInUse();
std::size_t BlockBytes();

} // namespace ChannelArrays

// The allocator of the channel arrays: every instance is the same pool.
template <class T> class TChannelAllocator {
public:
    using value_type = T;

    TChannelAllocator() noexcept = default;
    template <class U> TChannelAllocator(const TChannelAllocator<U>& /*other*/) noexcept {}

    T* allocate(std::size_t count) {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(ChannelArrays::Allocate(count * sizeof(T)));
    }
    void deallocate(T* memory, std::size_t count) noexcept { ChannelArrays::Free(memory, count * sizeof(T)); }

    template <class U> bool operator==(const TChannelAllocator<U>& /*other*/) const noexcept { return true; }
};
