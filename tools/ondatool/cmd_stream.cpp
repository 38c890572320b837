// ondatool stream-dump FILE: prints a tagged-field file as tags, kinds and values.
//
// The format does not say which kind a field is: the reader knows it. The dump guesses,
// field by field, the kind whose reading lets the next few fields parse too (tags run 1, 2,
// 3 ... within a record and start again at 1 where a class level begins), and recurses into
// blocks whose bytes parse whole. 1-byte integers and booleans, and reals and date-times,
// look alike; both readings are shown. An enhanced metafile embedded in the file (a template
// begins with one, its header telling its size) is stepped over with its size.

#include "Commands.h"
#include "ToolFiles.h"

#include "Cp1252.h"

#include <QDate>
#include <QHash>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

enum class TKind { Text, Block, Real, Int4, Int1, Int2, Picture };
constexpr TKind kKinds[] = {TKind::Text, TKind::Block, TKind::Real, TKind::Int4, TKind::Int1, TKind::Int2};
constexpr int kMaxDepth = 24;
constexpr int kLookahead = 3;

struct TField {
    int64_t Offset = 0;
    int Tag = 0;
    TKind Kind = TKind::Int4;
    int64_t ValueBegin = 0;
    int64_t ValueEnd = 0;
    std::vector<TField> Children;
};

class TDumper {
public:
    explicit TDumper(const QByteArray& data) : FData(data) {}

    // Parses [begin, end) into fields; returns the position where parsing stopped.
    int64_t Parse(int64_t begin, int64_t end, int depth, std::vector<TField>& out) {
        int64_t pos = begin;
        int prevTag = 0;
        while (pos < end) {
            TField f;
            if (Picture(pos, end, f)) {
                // A record begins again after it.
                prevTag = 0;
                pos = f.ValueEnd;
                out.push_back(std::move(f));
                continue;
            }
            if (!Next(pos, end, prevTag, depth, true, f) && !Next(pos, end, prevTag, depth, false, f)) break;
            if (f.Kind == TKind::Block) Parse(f.ValueBegin, f.ValueEnd, depth + 1, f.Children);
            prevTag = f.Tag;
            pos = f.ValueEnd;
            out.push_back(std::move(f));
        }
        return pos;
    }

private:
    uint8_t At(int64_t i) const { return static_cast<uint8_t>(FData.constData()[i]); }
    uint32_t U32(int64_t i) const {
        return At(i) | (At(i + 1) << 8) | (At(i + 2) << 16) | (static_cast<uint32_t>(At(i + 3)) << 24);
    }

    // An enhanced metafile at pos, whole before end: its header record, the format's signature
    // and the size the header gives.
    bool Picture(int64_t pos, int64_t end, TField& f) const {
        constexpr uint32_t HeaderType = 1, HeaderSize = 88, Signature = 0x464D4520;
        if (end - pos < HeaderSize || U32(pos) != HeaderType || U32(pos + 4) < HeaderSize ||
            U32(pos + 40) != Signature)
            return false;
        const int64_t bytes = U32(pos + 48);
        if (bytes < U32(pos + 4) || bytes % 4 != 0 || bytes > end - pos) return false;
        f = TField{pos, 0, TKind::Picture, pos, pos + bytes, {}};
        return true;
    }

    static bool TagFits(int tag, int prevTag, bool strict) {
        if (tag == 0) return false;
        return strict ? tag <= prevTag + 1 || tag == 4 : tag <= 64;
    }

    // The field at pos read as kind, or false when the bytes cannot be that kind.
    bool Shape(int64_t pos, int64_t end, TKind kind, int depth, TField& f) {
        const int64_t v = pos + 1;
        f.Offset = pos;
        f.Tag = At(pos);
        f.Kind = kind;
        f.ValueBegin = v;
        switch (kind) {
        case TKind::Text: {
            int64_t i = v;
            for (; i < end && i < v + 4096 && At(i) != 0; ++i) {
                const uint8_t c = At(i);
                if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') return false;
                if (c == 0x7F) return false;
            }
            if (i >= end || At(i) != 0) return false;
            f.ValueEnd = i + 1;
            return true;
        }
        case TKind::Block: {
            if (v + 4 > end || depth >= kMaxDepth) return false;
            const int64_t length = U32(v);
            if (length < 2 || v + 4 + length > end) return false;
            f.ValueBegin = v + 4;
            f.ValueEnd = v + 4 + length;
            return ParsesWhole(f.ValueBegin, f.ValueEnd, depth + 1);
        }
        case TKind::Real: {
            if (v + 10 > end || At(v + 8) != 0 || At(v + 9) != 0) return false;
            double d;
            std::memcpy(&d, FData.constData() + v, 8);
            if (!std::isfinite(d) || (d != 0 && (std::fabs(d) < 1e-6 || std::fabs(d) > 1e15))) return false;
            f.ValueEnd = v + 10;
            return true;
        }
        case TKind::Int4:
            f.ValueEnd = v + 4;
            return f.ValueEnd <= end;
        case TKind::Int1:
            f.ValueEnd = v + 1;
            return f.ValueEnd <= end;
        case TKind::Int2:
            f.ValueEnd = v + 2;
            return f.ValueEnd <= end;
        case TKind::Picture: // found by Picture(), never by its tag
            return false;
        }
        return false;
    }

    bool Next(int64_t pos, int64_t end, int prevTag, int depth, bool strict, TField& f) {
        if (!TagFits(At(pos), prevTag, strict)) return false;
        for (TKind kind : kKinds)
            if (Shape(pos, end, kind, depth, f) && Continues(f.ValueEnd, end, f.Tag, depth, kLookahead))
                return true;
        return false;
    }

    // Whether the next few fields after pos parse (or the range ends right there).
    bool Continues(int64_t pos, int64_t end, int prevTag, int depth, int budget) {
        if (pos == end || budget == 0) return true;
        if (!TagFits(At(pos), prevTag, true)) return false;
        TField f;
        for (TKind kind : kKinds)
            if (Shape(pos, end, kind, depth, f) && Continues(f.ValueEnd, end, f.Tag, depth, budget - 1))
                return true;
        return false;
    }

    bool ParsesWhole(int64_t begin, int64_t end, int depth) {
        const quint64 key = (static_cast<quint64>(begin) << 32) ^ static_cast<quint64>(end);
        auto it = FWhole.find(key);
        if (it != FWhole.end()) return *it;
        FWhole.insert(key, false);        // guards against re-entry
        if (At(begin) != 1) return false; // a nested record starts at tag 1
        std::vector<TField> fields;
        const bool whole = Parse(begin, end, depth, fields) == end;
        FWhole.insert(key, whole);
        return whole;
    }

    const QByteArray& FData;
    QHash<quint64, bool> FWhole;
};

QString Describe(const QByteArray& data, const TField& f) {
    const char* p = data.constData() + f.ValueBegin;
    auto u8 = [&](int i) { return static_cast<uint8_t>(p[i]); };
    switch (f.Kind) {
    case TKind::Text:
        return QStringLiteral("text   \"%1\"").arg(Cp1252::Decode(p, f.ValueEnd - f.ValueBegin - 1));
    case TKind::Block:
        return QStringLiteral("block  %1 bytes").arg(f.ValueEnd - f.ValueBegin);
    case TKind::Real: {
        double d;
        std::memcpy(&d, p, 8);
        QString s = QStringLiteral("real   %1").arg(d, 0, 'g', 17);
        if (d >= 18264 && d < 73051) { // a date-time number between 1950 and 2100
            const QDateTime t =
                QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(std::llround(d * 86400000.0));
            s += QStringLiteral("  (as date-time %1)").arg(t.toString(Qt::ISODate));
        }
        return s;
    }
    case TKind::Int4: {
        const int32_t v =
            static_cast<int32_t>(u8(0) | (u8(1) << 8) | (u8(2) << 16) | (static_cast<uint32_t>(u8(3)) << 24));
        return QStringLiteral("int4   %1").arg(v);
    }
    case TKind::Int2:
        return QStringLiteral("int2   %1").arg(u8(0) | (u8(1) << 8));
    case TKind::Int1:
        return QStringLiteral("int1   %1%2")
            .arg(u8(0))
            .arg(u8(0) <= 1 ? (u8(0) ? "  (true)" : "  (false)") : "");
    case TKind::Picture:
        return QStringLiteral("picture  an enhanced metafile of %1 bytes").arg(f.ValueEnd - f.ValueBegin);
    }
    return {};
}

void Print(QTextStream& out, const QByteArray& data, const std::vector<TField>& fields, int indent) {
    const QString pad(indent * 4, ' ');
    for (const TField& f : fields) {
        out << pad << QStringLiteral("@%1  ").arg(f.Offset, 6, 16, QChar('0'))
            << (f.Kind == TKind::Picture ? QString() : QStringLiteral("tag %1  ").arg(f.Tag, 3))
            << Describe(data, f) << '\n';
        if (!f.Children.empty()) Print(out, data, f.Children, indent + 1);
    }
}

int StreamDump(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 1) {
        err << "usage: ondatool stream-dump FILE\n";
        return 2;
    }
    QByteArray data;
    if (!ReadToolFile(QStringLiteral("stream-dump"), args[0], MaxDumpedBytes, data, err)) return 1;
    TDumper dumper(data);
    std::vector<TField> fields;
    const int64_t stop = dumper.Parse(0, data.size(), 0, fields);
    Print(out, data, fields, 0);
    if (stop < data.size()) {
        out << QStringLiteral("@%1  %2 bytes not read as fields: %3%4\n")
                   .arg(stop, 6, 16, QChar('0'))
                   .arg(data.size() - stop)
                   .arg(QString::fromLatin1(data.mid(stop, 32).toHex(' ')))
                   .arg(data.size() - stop > 32 ? " ..." : "");
        return 1;
    }
    return 0;
}

const TCommandRegistrar
    kStreamDump("stream-dump", "FILE",
                "print a tagged-field file as tags, kinds and values, recursing into blocks", &StreamDump);

} // namespace
