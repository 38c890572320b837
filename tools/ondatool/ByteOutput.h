#pragma once
// Text written to a text stream's device as bytes, through a buffer of its own: the tool's
// large outputs (the results of a network of thousands of devices run to hundreds of megabytes)
// are made without a QString for each piece and without the stream converting each of them.
// The bytes are those the stream would write: its encoding, UTF-8, through one stateful encoder
// as the stream's own (a surrogate without its pair comes out as the stream writes it), numbers
// as NumberText writes them. A stream without a device (one over a string), or one that encodes
// otherwise, is handed each piece as text instead.
//
// While the output is in use nothing else writes to the stream: what the stream held before is
// written first, the output's bytes when it is flushed or goes.

#include "NumberText.h"

#include <QStringConverter>
#include <QStringView>
#include <QTextStream>
#include <QtGlobal>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

class QIODevice;

class TByteOutput {
public:
    explicit TByteOutput(QTextStream& out);
    ~TByteOutput();
    TByteOutput(const TByteOutput&) = delete;
    TByteOutput& operator=(const TByteOutput&) = delete;

    // Characters below 128, as they are.
    void Ascii(char c) { Ascii(std::string_view(&c, 1)); }
    void Ascii(std::string_view text) {
        if (!FDirect) [[unlikely]]
            return AsciiAside(text);
        std::memcpy(Room(text.size()), text.data(), text.size());
        FUsed += text.size();
    }
    void Spaces(qsizetype count);
    // Any text, encoded.
    void Text(QStringView text);
    // text, then spaces up to width characters (never cut), as QString::leftJustified pads it.
    void TextPadded(QStringView text, qsizetype width);
    // Numbers as NumberText's functions write them.
    void Fixed(double value, int decimals);
    void FixedRight(double value, int decimals, qsizetype width);
    void Shortest(double value);
    // The same written at at, with room for MaxShortestText bytes after it; the end of it.
    char* ShortestAt(char* at, double value);
    static constexpr size_t MaxShortestText = MaxNumberText;
    void Integer(qint64 value);

    // Writes what is held to the device.
    void Flush();

    // Room for up to count bytes written in place, or nullptr where bytes cannot go to the
    // buffer as they stand (no device, or the encoder holds half a pair); Claimed(end) then keeps
    // what was written up to end.
    char* Claim(size_t count) { return FDirect ? Room(count) : nullptr; }
    void Claimed(const char* end) { FUsed = size_t(end - FBuffer.data()); }

private:
    // Room for count more bytes at the end of the buffer.
    char* Room(size_t count) {
        if (FBuffer.size() - FUsed < count) [[unlikely]]
            MakeRoom(count);
        return FBuffer.data() + FUsed;
    }
    void MakeRoom(size_t count);
    // Ascii text where it cannot go to the buffer as it is: handed to a stream without device, or
    // through the encoder after a high surrogate the encoder holds for its pair.
    void AsciiAside(std::string_view text);

    // The short texts of the numbers Shortest wrote last, by their bits: a network's results
    // repeat a channel's frequency and C/N at every port.
    static constexpr size_t ShortestKeptLength = 15;
    struct TShortestText {
        uint64_t Bits = 0;
        uint8_t Length = 0; // 0: none yet
        char Text[ShortestKeptLength];
    };
    static constexpr int ShortestSlotsBits = 10;

    QTextStream& FOut;
    std::vector<TShortestText> FShortest;
    // Where the bytes go; nullptr when the stream is handed text.
    QIODevice* FDevice = nullptr;
    QStringEncoder FEncoder{QStringConverter::Utf8};
    std::vector<char> FBuffer;
    size_t FUsed = 0;
    // Ascii text goes to the buffer as it is: there is a device, and the encoder holds nothing.
    bool FDirect = false;
};
