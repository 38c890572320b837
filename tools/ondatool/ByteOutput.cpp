#include "ByteOutput.h"

#include "NumberText.h"

#include <QFileDevice>
#include <QIODevice>
#include <QString>

#include <algorithm>
#include <bit>
#include <charconv>

namespace {

// The device is written in pieces of about this many bytes.
constexpr size_t BufferBytes = size_t(1) << 20;

} // namespace

TByteOutput::TByteOutput(QTextStream& out) : FOut(out) {
    FOut.flush();
    // The stream's own layout of what it is given (a field width, a byte order mark before its
    // first text) is left to the stream.
    if (FOut.device() && FOut.encoding() == QStringConverter::Utf8 && !FOut.generateByteOrderMark() &&
        FOut.fieldWidth() == 0) {
        FDevice = FOut.device();
        FBuffer.resize(BufferBytes);
        FDirect = true;
    }
}

TByteOutput::~TByteOutput() {
    Flush();
}

void TByteOutput::Flush() {
    if (FUsed == 0) return;
    if (FDevice->write(FBuffer.data(), qint64(FUsed)) != qint64(FUsed))
        FOut.setStatus(QTextStream::WriteFailed);
    // As the stream does when it writes to a file.
    if (auto* file = qobject_cast<QFileDevice*>(FDevice); file && !file->flush())
        FOut.setStatus(QTextStream::WriteFailed);
    FUsed = 0;
}

void TByteOutput::MakeRoom(size_t count) {
    Flush();
    if (FBuffer.size() < count) FBuffer.resize(count);
}

void TByteOutput::AsciiAside(std::string_view text) {
    if (!FDevice) {
        FOut << QLatin1StringView(text.data(), qsizetype(text.size()));
        return;
    }
    Text(QString::fromLatin1(text.data(), qsizetype(text.size())));
}

void TByteOutput::Spaces(qsizetype count) {
    if (count <= 0) return;
    if (!FDirect) return AsciiAside(std::string(size_t(count), ' '));
    std::memset(Room(size_t(count)), ' ', size_t(count));
    FUsed += size_t(count);
}

void TByteOutput::Text(QStringView text) {
    if (text.isEmpty()) return;
    if (!FDevice) {
        FOut << text;
        return;
    }
    char* const at = Room(size_t(FEncoder.requiredSpace(text.size())));
    FUsed += size_t(FEncoder.appendToBuffer(at, text) - at);
    // A high surrogate at the end waits in the encoder for its pair.
    FDirect = !text.back().isHighSurrogate();
}

void TByteOutput::TextPadded(QStringView text, qsizetype width) {
    Text(text);
    Spaces(width - text.size());
}

void TByteOutput::Fixed(double value, int decimals) {
    char number[MaxNumberText];
    Ascii(std::string_view(number, size_t(WriteFixed(number, value, decimals) - number)));
}

void TByteOutput::FixedRight(double value, int decimals, qsizetype width) {
    char number[MaxNumberText];
    const size_t length = size_t(WriteFixed(number, value, decimals) - number);
    Spaces(width - qsizetype(length));
    Ascii(std::string_view(number, length));
}

void TByteOutput::Shortest(double value) {
    if (char* const at = Claim(MaxShortestText)) return Claimed(ShortestAt(at, value));
    char number[MaxShortestText];
    Ascii(std::string_view(number, size_t(ShortestAt(number, value) - number)));
}

char* TByteOutput::ShortestAt(char* at, double value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    if (FShortest.empty()) FShortest.resize(size_t(1) << ShortestSlotsBits);
    TShortestText& slot = FShortest[size_t((bits * 0x9E3779B97F4A7C15ull) >> (64 - ShortestSlotsBits))];
    if (slot.Length != 0 && slot.Bits == bits) {
        std::memcpy(at, slot.Text, ShortestKeptLength);
        return at + slot.Length;
    }
    const size_t length = size_t(WriteShortest(at, value) - at);
    // Short texts are kept: those are the ones that repeat (a channel's frequency, a whole C/N);
    // a computed level's seventeen digits rarely come again and would push them out.
    if (length <= ShortestKeptLength) {
        std::memcpy(slot.Text, at, length);
        slot.Length = uint8_t(length);
        slot.Bits = bits;
    }
    return at + length;
}

void TByteOutput::Integer(qint64 value) {
    char number[24];
    Ascii(
        std::string_view(number, size_t(std::to_chars(number, number + sizeof number, value).ptr - number)));
}
