// Little-endian fields patched into the bytes of a picture file, for the tests that build a
// file by hand or damage one.
#pragma once

#include <QByteArray>

#include <cstdint>

inline void Put16(QByteArray& b, int at, uint32_t v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

inline void Put32(QByteArray& b, int at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}
