#pragma once
// The clipboard: blocks of bytes under registered formats. Formats are numbered as the
// program registers their names, so that callers keep a small number, as our files and
// record code expect. The program installs the desktop clipboard at start; without one
// (tests, command-line tools) a clipboard private to the process stands in.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// The number of a format name, the same for the same name during the run (case ignored).
// Numbers start at 0xC000. Raises EOndaError for an empty name or when 0x4000 names are used.
uint16_t RegisterClipboardFormat(const QString& name);
// The name a format number was registered with, or the empty text.
QString ClipboardFormatName(uint16_t format);
// The MIME type under which a registered format travels between programs.
QString ClipboardMimeType(uint16_t format);

class TClipboard {
public:
    virtual ~TClipboard() = default;
    // Empties the clipboard and puts bytes on it under the format; false when the
    // clipboard cannot be reached (nothing is put then).
    virtual bool Put(uint16_t format, const QByteArray& bytes) = 0;
    // The bytes of the format, or nothing when the clipboard holds no such data or cannot
    // be reached.
    virtual std::optional<QByteArray> Take(uint16_t format) = 0;
};

// A clipboard within the process.
class TMemoryClipboard : public TClipboard {
public:
    bool Put(uint16_t format, const QByteArray& bytes) override;
    std::optional<QByteArray> Take(uint16_t format) override;

private:
    uint16_t FFormat = 0;
    QByteArray FBytes;
};

// The installed clipboard (the process clipboard until one is installed).
TClipboard& Clipboard();
// Installs a clipboard (not owned; nullptr goes back to the process clipboard).
void SetClipboard(TClipboard* clipboard);
