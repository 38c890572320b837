/*
 * Serves small reads from a block that Refill fetches from the wrapped stream. Read and
 * ReadUpToZero both hand out bytes from FIndex on and refill only once FIndex has reached FCount,
 * so calls to the two can be mixed. Seek works from the same two counters, which holds only while
 * nobody else reads or moves the wrapped stream.
 */
#include "BufferedStream.h"

#include <algorithm>
#include <cstring>

namespace {

[[noreturn]] void RaiseSeek() {
    throw EOndaError(QStringLiteral("Only soFromBeginning seek is possible"));
}

} // namespace

bool TReadBufferFilter::Refill() {
    FCount = static_cast<int>(FWrapped.Read(FBuffer.data(), BufferSize));
    FIndex = 0;
    // A negative result counts as the end of the data, so FIndex equals FCount again and the next
    // call asks the source once more.
    if (FCount < 0) FCount = 0;
    return FCount != 0;
}

int64_t TReadBufferFilter::Read(void* buffer, int64_t count) {
    if (count <= 0) return 0;
    char* dst = static_cast<char*>(buffer);
    if (count == 1 && FIndex < FCount) { // the field readers' common case
        *dst = FBuffer[FIndex++];
        return 1;
    }
    int64_t done = 0;
    while (done < count) {
        if (FIndex == FCount && !Refill()) break;
        const int64_t n = std::min<int64_t>(count - done, FCount - FIndex);
        std::memcpy(dst + done, FBuffer.data() + FIndex, static_cast<size_t>(n));
        FIndex += static_cast<int>(n);
        done += n;
    }
    return done;
}

// Appends to bytes without clearing it; what was read stays there even when the source ends before
// a zero.
bool TReadBufferFilter::ReadUpToZero(QByteArray& bytes) {
    for (;;) {
        if (FIndex == FCount && !Refill()) return false;
        const char* start = FBuffer.data() + FIndex;
        const auto* zero = static_cast<const char*>(std::memchr(start, '\0', size_t(FCount - FIndex)));
        const int taken = static_cast<int>((zero ? zero : FBuffer.data() + FCount) - start);
        bytes.append(start, taken);
        FIndex += taken;
        if (zero) {
            ++FIndex; // the zero itself
            return true;
        }
    }
}

int64_t TReadBufferFilter::Seek(int64_t offset, TSeekOrigin origin) {
    if (offset != 0) RaiseSeek();
    // The source stands behind the buffered block: at 8192 with FCount 8192 and FIndex 10, the
    // logical position is 10.
    if (origin == TSeekOrigin::Current) return FWrapped.Position() - FCount + FIndex;
    if (origin == TSeekOrigin::Beginning) {
        FWrapped.Seek(0, TSeekOrigin::Beginning);
        FCount = 0;
        FIndex = 0;
        return 0;
    }
    RaiseSeek();
}

int64_t TReadBufferFilter::Size() {
    RaiseSeek();
}
