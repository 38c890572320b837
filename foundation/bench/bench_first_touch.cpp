// The first-touch probe: how long 300 MB of memory fresh from the system takes to be touched
// once, page by page, at this moment. Run beside the other benchmarks (tools/bench_processes.py
// runs it before each of their processes), it tells how busy the machine's memory was while they
// ran: their figures are fair only next to it.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void BM_FirstTouch300MB(benchmark::State& state) {
    constexpr std::size_t Bytes = std::size_t(300) << 20;
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    for (auto _ : state) {
        // Mapped anew at every iteration, past the heap: every page is fresh from the system.
        void* memory = mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            state.SkipWithError("300 MB could not be mapped");
            return;
        }
        auto* bytes = static_cast<volatile unsigned char*>(memory);
        for (std::size_t at = 0; at < Bytes; at += page) bytes[at] = 1;
        munmap(memory, Bytes);
    }
}
BENCHMARK(BM_FirstTouch300MB)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
