#pragma once
// The process's heap in 2 MiB pages. Opening a large project takes a few hundred megabytes of
// small allocations; in 4 KiB pages every one of them is a page fault on its first touch, which
// costs more than the opening's own work. The program and the benchmarks link this library
// (onda_process_heap): its allocator (jemalloc) serves malloc and new, and its configuration,
// compiled into the binary, asks the system for large pages on every mapping the heap makes
// (the advice "hg" of /proc/PID/smaps), from the first allocation on. Nothing is done at run
// time: no environment is changed, nothing the program launches inherits it, the process is
// not started again, and tools that preload a heap of their own (heaptrack) take the calls
// first as with any program.
//
// Where the system gives every process large pages ("always") no advice is needed, and where it
// has them switched off ("never") none is given. A user's own MALLOC_CONF comes after the
// compiled-in one: "thp:never" keeps the heap in small pages. Under valgrind the heap's blocks
// are seen only with --soname-synonyms=somalloc=*jemalloc*. A sanitizer's build keeps the
// sanitizer's heap (the library links no allocator there).

#include <string>

namespace ProcessHeap {

// The allocator's own setting for large pages ("always", "default", "never"); empty where the
// process runs on the C library's or a sanitizer's heap.
std::string LargePageSetting();

// Gives the memory that was freed and is held for reuse back to the system, so that what comes
// next takes fresh pages as a new process would (a benchmark of an opening does, between runs).
void ReleaseFreeMemory();

} // namespace ProcessHeap
