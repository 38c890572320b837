// Arbitrary bytes as a project file, read over the kit's catalogue without drawings (as the
// developer tool reads one): the bytes as they come, and a valid project's record with a piece
// of it overwritten by the bytes. Reading must end in a project or in message 8 "Formato del
// file non valido", never crash, hang or allocate beyond what the bytes hold. A project read
// is written, read and written again: the two writes must be equal.

#include "ProjectFileKit.h"

#include "BufferedStream.h"
#include "Localizzazione.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Answers every box with its first button, confirms every form (the nation wizard included)
// and keeps the last message.
class TFuzzUIServices : public TUIServices {
public:
    TMsgResult MessageBox(TMsgKind, const QString&, const QString& text, TMsgButtons buttons) override {
        Last = text;
        return buttons == TMsgButtons::YesNo || buttons == TMsgButtons::YesNoCancel ? TMsgResult::Yes
                                                                                    : TMsgResult::Ok;
    }
    void ShowMessage(const QString& text) override { Last = text; }
    bool InputBox(const QString&, const QString&, QString&) override { return false; }
    int ShowForm(TFormData&) override { return ModalResultOk; }
    QString Last;
};

struct TFuzzWorld {
    TFuzzWorld() {
        {
            // The valid record is drawn with the kit's drawings; the fuzzed ones are read
            // without. The fixture installs services of its own while it lives.
            projfilekit::TFileFixture fixture;
            Valid = projfilekit::RecordOf(*fixture.FilledProject());
        }
        Libraries.Add(sheetkit::MakeLibrary());
        projectkit::AddLinkItems(Libraries.Item(0));
        projfilekit::AddConnectorItem(Libraries.Item(0));
        SetUIServices(&UI);
    }
    TFuzzUIServices UI;
    TListLibrerie Libraries;
    QByteArray Valid;
};

std::unique_ptr<TProgettoFile> Read(TStream& stream, TFuzzWorld& world) {
    world.UI.Last.clear();
    std::unique_ptr<TProgettoFile> project =
        TProgettoFile::LoadFromStream({.Libraries = &world.Libraries}, QStringLiteral("qmx"), stream);
    // A file refused is refused with message 8, alone or followed by what was found damaged.
    if (!project && !(world.UI.Last == MessageText(8) || world.UI.Last.startsWith(MessageText(8) + u'\n')))
        std::abort();
    return project;
}

void Check(const QByteArray& bytes, TFuzzWorld& world, bool buffered) {
    TMemoryStream source(bytes);
    TReadBufferFilter filter(source);
    const std::unique_ptr<TProgettoFile> project =
        Read(buffered ? static_cast<TStream&>(filter) : source, world);
    if (!project) return;
    QByteArray first;
    try {
        first = projfilekit::RecordOf(*project);
    } catch (const EOndaError&) {
        // A connector assignment that names no article anywhere: the save reports it.
        return;
    }
    TMemoryStream again(first);
    const std::unique_ptr<TProgettoFile> reread = Read(again, world);
    if (!reread || projfilekit::RecordOf(*reread) != first) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TFuzzWorld world;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Check(bytes, world, size % 2 == 1);
    // The valid record with the bytes (after a 4-byte offset) written over it.
    if (size > 4) {
        uint32_t offset = 0;
        std::memcpy(&offset, data, 4);
        QByteArray spliced = world.Valid;
        const qsizetype at = qsizetype(offset % uint32_t(spliced.size()));
        spliced.replace(at, std::min<qsizetype>(bytes.size() - 4, spliced.size() - at), bytes.mid(4));
        Check(spliced, world, offset % 2 == 1);
    }
    return 0;
}
