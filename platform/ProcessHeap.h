#pragma once
// The process's heap in 2 MiB pages. Opening a large project takes a few hundred megabytes of
// small allocations; in 4 KiB pages every one of them is a page fault on its first touch, which
// costs more than the opening's own work. The program, the developer tool and the benchmarks
// link this library (onda_process_heap): its allocator (mimalloc) serves malloc and new.
// Start-up runs in small pages: what it frees goes back to the system, and the heap keeps no
// half-used large page of its own. Once the program has started (its libraries loaded, before a
// project is opened; the tool once its application object is made) it calls UseLargePages, and
// from then on the heap asks the system for large pages on every mapping it makes (the advice
// "hg" of /proc/PID/smaps). The mappings it holds by then are advised too: start-up used a few
// megabytes of the first one, and the heap hands out the rest of it before it maps more, so the
// opening of a project would otherwise fault in its first tens of megabytes 4 KiB at a time; what
// start-up touched stays in small pages. Nothing is changed in the environment, nothing the
// program launches inherits it, and the process is not started again. The program's operators
// new and delete pass through malloc and free, so that tools that preload a heap of their own
// (valgrind, heaptrack) see every allocation, as with any program.
//
// Where the system gives every process large pages ("always") the advice changes nothing, and
// where it has them switched off ("never") it is not followed. A user's own
// MIMALLOC_LARGE_OS_PAGES decides over the program: 1 asks for large pages from the first
// allocation on, 0 keeps the heap in small pages. Memory in large pages that the heap has taken
// stays with it for reuse (a project opened after another takes the pages the first one left).
// A sanitizer's build keeps the sanitizer's heap (the library links no allocator there).

namespace ProcessHeap {

// Whether the process runs on the large-page heap's allocator (not on the C library's or a
// sanitizer's heap).
bool AllocatorLinked();

// Whether the heap asks the system for large pages now.
bool AsksForLargePages();

// From now on the heap takes new memory in large pages, in the mappings it holds as in those it
// makes (use false: new mappings in small pages again, as at the process's start; those advised
// stay so), unless the user's MIMALLOC_LARGE_OS_PAGES decided when the process started. Nothing
// without the allocator.
void UseLargePages(bool use = true);

// Gives back to the system what the heap will of the memory that was freed and is held for reuse
// (a benchmark of an opening does, between runs; the heap keeps some of its large pages).
void ReleaseFreeMemory();

} // namespace ProcessHeap
