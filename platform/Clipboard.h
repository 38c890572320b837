#pragma once
// The clipboard: blocks of bytes under registered formats. Formats are numbered as the
// program registers their names, so that callers keep a small number, as our files and
// record code expect. The program installs the desktop clipboard at start; without one
// (tests, command-line tools) a clipboard private to the process stands in.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// The number of a format name, the same for the same name during the run (case ignored).
// Numbers start at 0xC000. Raises EOndaError for an empty name or when 0x4000 names are used.
uint16_t RegisterClipboardFormat(const QString& name);
// The name a format number was registered with, or the empty text.
QString ClipboardFormatName(uint16_t format);
// The MIME type under which a registered format travels between programs: the common type
// of the formats other programs read (an enhanced metafile "image/emf", a PNG image
// "image/png"), else one of our own.
QString ClipboardMimeType(uint16_t format);
// The formats of pictures for other programs: an enhanced metafile and a PNG image.
uint16_t EmfClipboardFormat();
uint16_t PngClipboardFormat();

// One block of bytes under a format.
struct TClipboardItem {
    uint16_t Format = 0;
    QByteArray Bytes;
};

class TClipboard {
public:
    virtual ~TClipboard() = default;
    // Empties the clipboard and puts every item on it at once (one block a format, the last
    // of several for the same format); false when the clipboard cannot be reached (nothing is
    // put then).
    virtual bool PutAll(const std::vector<TClipboardItem>& items) = 0;
    // The same with one item.
    bool Put(uint16_t format, const QByteArray& bytes) { return PutAll({TClipboardItem{format, bytes}}); }
    // The bytes of the format, or nothing when the clipboard holds no such data or cannot
    // be reached.
    virtual std::optional<QByteArray> Take(uint16_t format) = 0;
    // Whether the clipboard holds data of the format.
    virtual bool Has(uint16_t format) = 0;
};

// A clipboard within the process.
class TMemoryClipboard : public TClipboard {
public:
    bool PutAll(const std::vector<TClipboardItem>& items) override;
    std::optional<QByteArray> Take(uint16_t format) override;
    bool Has(uint16_t format) override { return Take(format).has_value(); }

private:
    std::vector<TClipboardItem> FItems;
};

// The installed clipboard (the process clipboard until one is installed).
TClipboard& Clipboard();
// Installs a clipboard (not owned; nullptr goes back to the process clipboard).
void SetClipboard(TClipboard* clipboard);
