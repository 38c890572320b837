#pragma once
// A small builder of metafile bytes for the tests, written apart from the library's own
// writer: records are assembled field by field here, so that a fault in the library's layout
// does not hide itself in the test's expectations.

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <vector>

class TEmfBuilder {
public:
    // Header values (the base form of the header, 88 bytes, unless a description is given).
    int32_t Bounds[4] = {0, 0, 99, 99};
    int32_t Frame[4] = {0, 0, 2646, 2646}; // 100 x 100 pixels at 96 per inch
    int32_t Device[2] = {1920, 1440};
    int32_t Millimeters[2] = {508, 381};
    uint16_t Handles = 8;
    QString Description;

    // A record of 32-bit fields after (type, size).
    TEmfBuilder& Add(uint32_t type, std::initializer_list<int64_t> fields) {
        QByteArray body;
        for (int64_t f : fields)
            Put32(body, uint32_t(f));
        return AddRaw(type, body);
    }
    // A record with the given bytes after (type, size), padded to 4 bytes.
    TEmfBuilder& AddRaw(uint32_t type, QByteArray body) {
        while (body.size() % 4)
            body.append('\0');
        QByteArray record;
        Put32(record, type);
        Put32(record, uint32_t(8 + body.size()));
        record += body;
        FRecords.push_back(record);
        return *this;
    }
    // A poly record of 16-bit points: bounds, count, points.
    TEmfBuilder& Poly16(uint32_t type, const std::vector<QPoint>& points) {
        QByteArray body;
        for (int32_t v : {0, 0, -1, -1})
            Put32(body, uint32_t(v));
        Put32(body, uint32_t(points.size()));
        for (const QPoint& p : points) {
            Put16(body, uint16_t(int16_t(p.x())));
            Put16(body, uint16_t(int16_t(p.y())));
        }
        return AddRaw(type, body);
    }
    // A poly record of 32-bit points.
    TEmfBuilder& Poly32(uint32_t type, const std::vector<QPoint>& points) {
        QByteArray body;
        for (int32_t v : {0, 0, -1, -1})
            Put32(body, uint32_t(v));
        Put32(body, uint32_t(points.size()));
        for (const QPoint& p : points) {
            Put32(body, uint32_t(p.x()));
            Put32(body, uint32_t(p.y()));
        }
        return AddRaw(type, body);
    }

    // Header, records and an end record.
    QByteArray Build() const {
        QByteArray description;
        for (QChar c : Description)
            Put16(description, c.unicode());
        while (description.size() % 4)
            description.append('\0');
        const uint32_t headerSize = 88 + uint32_t(description.size());
        uint32_t total = headerSize + 20;
        for (const QByteArray& r : FRecords)
            total += uint32_t(r.size());
        QByteArray out;
        Put32(out, 1);
        Put32(out, headerSize);
        for (int32_t v : Bounds)
            Put32(out, uint32_t(v));
        for (int32_t v : Frame)
            Put32(out, uint32_t(v));
        Put32(out, 0x464D4520);
        Put32(out, 0x10000);
        Put32(out, total);
        Put32(out, uint32_t(FRecords.size() + 2));
        Put16(out, Handles);
        Put16(out, 0);
        Put32(out, uint32_t(Description.size()));
        Put32(out, Description.isEmpty() ? 0 : 88);
        Put32(out, 0);
        Put32(out, uint32_t(Device[0]));
        Put32(out, uint32_t(Device[1]));
        Put32(out, uint32_t(Millimeters[0]));
        Put32(out, uint32_t(Millimeters[1]));
        out += description;
        for (const QByteArray& r : FRecords)
            out += r;
        for (uint32_t v : {14u, 20u, 0u, 16u, 20u})
            Put32(out, v);
        return out;
    }

    static void Put32(QByteArray& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    }
    static void Put16(QByteArray& out, uint16_t v) {
        out.append(char(v & 0xFF));
        out.append(char(v >> 8));
    }
    static uint32_t Get32(const QByteArray& in, int at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | uint8_t(in[at + i]);
        return v;
    }
    static void Set32(QByteArray& in, int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            in[at + i] = char((v >> (8 * i)) & 0xFF);
    }

private:
    std::vector<QByteArray> FRecords;
};
