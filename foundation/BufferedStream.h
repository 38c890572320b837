#pragma once
// Forward-only read streams over another stream. TReadBufferFilter reads its source in
// 8192-byte pieces, so that the byte-at-a-time readers of the tagged field codec cost one
// system read per 8 KiB instead of one per byte.

#include "Stream.h"

#include <array>

// A read-only stream over another stream (not owned).
class TReadFilter : public TStream {
public:
    explicit TReadFilter(TStream& wrapped) : FWrapped(wrapped) {}
    int64_t Read(void* buffer, int64_t count) override { return FWrapped.Read(buffer, count); }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return FWrapped.Seek(offset, origin); }

protected:
    TStream& FWrapped;
};

class TReadBufferFilter : public TReadFilter {
public:
    static constexpr int BufferSize = 8192;

    explicit TReadBufferFilter(TStream& wrapped) : TReadFilter(wrapped) {}

    int64_t Read(void* buffer, int64_t count) override;
    bool ReadUpToZero(QByteArray& bytes) override;
    // Only two seeks: offset 0 from the current position (the logical position) and offset
    // 0 from the beginning (rewind). Anything else raises "Only soFromBeginning seek is
    // possible" - and so does asking for the size.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;

private:
    bool Refill();

    std::array<char, BufferSize> FBuffer{};
    int FCount = 0; // valid bytes in the buffer
    int FIndex = 0; // bytes already handed out
};
