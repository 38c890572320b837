#pragma once
// Little-endian reads and writes of metafile bytes, shared by the loader, the recorder and
// the player (not part of the library's interface).

#include <QByteArray>
#include <cstdint>
#include <cstring>

namespace EmfBytes {

inline uint32_t GetU32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}
inline uint16_t GetU16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint16_t(b[0] | (b[1] << 8));
}
inline void PutU32(char* p, uint32_t v) {
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
    p[2] = char((v >> 16) & 0xFF);
    p[3] = char((v >> 24) & 0xFF);
}

// Builds one record: the constructor writes its type, then the fields; End() pads it to 4
// bytes and fills in its size. Without a type it builds plain little-endian bytes.
class TRecordWriter {
public:
    TRecordWriter() = default;
    explicit TRecordWriter(uint32_t type) : FRecord(true) { U32(type).U32(0); }
    TRecordWriter& U8(uint8_t v) {
        FData.append(char(v));
        return *this;
    }
    TRecordWriter& U16(uint16_t v) {
        FData.append(char(v & 0xFF));
        FData.append(char(v >> 8));
        return *this;
    }
    TRecordWriter& I16(int16_t v) { return U16(uint16_t(v)); }
    TRecordWriter& U32(uint32_t v) {
        char b[4];
        PutU32(b, v);
        FData.append(b, 4);
        return *this;
    }
    TRecordWriter& I32(int32_t v) { return U32(uint32_t(v)); }
    TRecordWriter& F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return U32(bits);
    }
    TRecordWriter& Rect(int32_t l, int32_t t, int32_t r, int32_t b) { return I32(l).I32(t).I32(r).I32(b); }
    TRecordWriter& Bytes(const QByteArray& bytes) {
        FData.append(bytes);
        return *this;
    }
    TRecordWriter& Zeros(int count) {
        FData.append(count, '\0');
        return *this;
    }
    TRecordWriter& Align() {
        while (FData.size() % 4 != 0)
            FData.append('\0');
        return *this;
    }
    uint32_t Position() const { return uint32_t(FData.size()); }
    // The bytes as written, unpadded.
    const QByteArray& Data() const { return FData; }
    // Overwrites a 32-bit field written before.
    void PatchU32(uint32_t offset, uint32_t v) { PutU32(FData.data() + offset, v); }
    QByteArray End() {
        Align();
        if (FRecord) PatchU32(4, uint32_t(FData.size()));
        return FData;
    }

private:
    bool FRecord = false;
    QByteArray FData;
};

} // namespace EmfBytes
