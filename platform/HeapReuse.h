#pragma once
// While a THeapReuse lives, the process's heap keeps the memory freed to it for the next request
// instead of giving it back to the system at once. A print job's PDF engine takes two buffers of
// 10 MB for every page it compresses and frees them after; on the large-page heap every page
// then took them fresh from the system, whose clearing of the large pages cost a fifth of a
// long print. Kept, the same memory serves every page: the first scope reserves an area of
// address space for the heap's large blocks, committed whole when reserved (its pages become
// present as they are first touched and stay so for the next page; after the last scope freed
// memory goes back as usual). The C library's heap (the tests) gave
// such blocks back at every page as well: while a scope lives it takes blocks of up to 32 MB
// from its heap and keeps what is freed, and after the last scope its own thresholds hold again
// and the free memory goes back. A sanitizer's heap is left alone. Scopes may nest and may be
// made on any thread; the last one to end lets the heap give back what it holds again.

class THeapReuse {
public:
    THeapReuse();
    ~THeapReuse();
    THeapReuse(const THeapReuse&) = delete;
    THeapReuse& operator=(const THeapReuse&) = delete;

    // Whether freed memory is being kept now (false on a sanitizer's heap).
    static bool Keeping();
};
