#pragma once
// Builds expected record bytes field by field, independently of the codec under test, and
// helpers shared by the network tests.

#include "OndaError.h"
#include "Stream.h"

#include <QByteArray>
#include <QString>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

class TRecordBytes {
public:
    TRecordBytes& Text(int tag, const char* latin1) {
        FBytes.append(char(tag));
        FBytes.append(latin1);
        FBytes.append('\0');
        return *this;
    }
    TRecordBytes& Int(int tag, int32_t value) {
        FBytes.append(char(tag));
        for (int i = 0; i < 4; ++i)
            FBytes.append(char((uint32_t(value) >> (8 * i)) & 0xFF));
        return *this;
    }
    TRecordBytes& Bool(int tag, bool value) {
        FBytes.append(char(tag));
        FBytes.append(char(value ? 1 : 0));
        return *this;
    }
    TRecordBytes& Real(int tag, double value) {
        FBytes.append(char(tag));
        char raw[8];
        std::memcpy(raw, &value, 8);
        FBytes.append(raw, 8);
        FBytes.append(2, '\0');
        return *this;
    }
    TRecordBytes& Raw(const QByteArray& bytes) {
        FBytes.append(bytes);
        return *this;
    }
    const QByteArray& Bytes() const { return FBytes; }

private:
    QByteArray FBytes;
};

// Every proper prefix of a valid record must fail with EStreamError when read.
inline void ExpectEveryTruncationFails(const QByteArray& record, const std::function<void(TStream&)>& read) {
    for (qsizetype n = 0; n < record.size(); ++n) {
        TMemoryStream in(record.left(n));
        EXPECT_THROW(read(in), EStreamError) << "prefix of " << n << " bytes";
    }
}
