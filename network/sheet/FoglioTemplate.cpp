// Object templates: a piece of schematic saved to a file with its picture, and inserted into a
// sheet again.

#include "Foglio.h"

#include "Cavi.h"
#include "Collegamenti.h"
#include "Figure.h"
#include "Localizzazione.h"
#include "Metafile.h"
#include "OndaError.h"
#include "UIServices.h"
#include "Undo.h"
#include "UndoFactory.h"

#include <QtEndian>
#include <array>
#include <limits>

namespace {

// The picture's header as far as its size is concerned: record type and size, the signature
// at 40 and the whole picture's size at 48.
constexpr int64_t PreviewHeaderBytes = Emf::HeaderSizeBase;

uint32_t HeaderField(const std::array<char, PreviewHeaderBytes>& header, size_t offset) {
    return qFromLittleEndian<uint32_t>(header.data() + offset);
}

// Moves the stream past the picture that starts at its position, by the size its header
// gives, without reading the picture's records. A stream that holds no picture header there,
// or less than the picture's size, raises EStreamError.
void SkipPreview(TStream& stream) {
    const int64_t start = stream.Position();
    std::array<char, PreviewHeaderBytes> header{};
    stream.ReadBuffer(header.data(), PreviewHeaderBytes);
    const uint32_t headerSize = HeaderField(header, 4);
    const uint32_t bytes = HeaderField(header, 48);
    if (HeaderField(header, 0) != Emf::EMR_HEADER || HeaderField(header, 40) != Emf::HeaderSignature ||
        headerSize < Emf::HeaderSizeBase || bytes < headerSize || bytes % 4 != 0)
        throw EStreamError();
    if (start + int64_t(bytes) > stream.Size()) throw EStreamError();
    stream.SetPosition(start + int64_t(bytes));
}

// -value, kept inside the 32-bit range.
int32_t Negated(int32_t value) {
    return value == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -value;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Saving

bool TFoglio::SaveTemplate(const QString& fileName) {
    if (FFrozen || !FDrawing) return false;
    const std::unique_ptr<TMetafile> preview = FDrawing->GetSelectionMetafile();
    TFileStream file(fileName, TFileStream::TMode::Create);
    preview->SaveToStream(file);
    // Labels only where their texts are selected; a piece of cable only keeps its label when
    // it runs from port to port.
    WriteSelectionRecord(file, false, false);
    file.Commit();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Inserting

bool TFoglio::InsertTemplate(const QString& fileName) {
    if (FFrozen || !FDrawing) return false;
    FProject.MarkChanged(true, true);
    FProject.BeginUndoGroup(MessageText(106), *this);
    TPastedSelection inserted;
    bool linksMet = false;
    try {
        TFileStream file(fileName, TFileStream::TMode::Read, MaxTemplateBytes);
        SkipPreview(file);
        // The record is read whole before the sheet is touched: a damaged one leaves nothing.
        inserted = ReadSelectionRecord(file, false, true);
        // The links of a template belong to no pair of this project.
        for (TDispositivo* device : inserted.Devices)
            if (auto* link = dynamic_cast<TDispositivoLink*>(device)) {
                link->SetLinkName(NextLinkName(FProject));
                link->PartnerName.clear();
                link->RefreshLabel();
                linksMet = true;
            }
        FDrawing->SelectFigures(inserted.Figures);
        const TRect bounds = FDrawing->SelectionBounds();
        FDrawing->MoveSelectionBy(Negated(bounds.Left), Negated(bounds.Top));
        // Every segment runs between its junctions where they came to lie.
        for (const TCavo* cable : inserted.Cables)
            for (TFigure* figure : cable->Path)
                if (auto* segment = dynamic_cast<TSegmentFigure*>(figure)) segment->UpdateFromEnds();
        FDrawing->Refresh();
        if (TUndoFactory* undo = FProject.UndoRecorder())
            FProject.AddUndo(undo->MakeSelectionInserted(*this));
    } catch (const std::exception&) {
        FProject.EndUndoGroup();
        // Whatever was put on the sheet before the failure goes again.
        if (!inserted.Figures.empty()) try {
                FDrawing->SelectFigures(inserted.Figures);
                DeleteSelection(false);
            } catch (const std::exception&) {
            }
        UIServices().MessageBox(TMsgKind::Error, QString(), MessageText(8), TMsgButtons::Ok);
        return false;
    }
    if (linksMet) UIServices().MessageBox(TMsgKind::Information, QString(), MessageText(7), TMsgButtons::Ok);
    FProject.EndUndoGroup();
    return true;
}

std::unique_ptr<TMetafile> TFoglio::ReadTemplatePreview(const QString& fileName) {
    auto picture = std::make_unique<TMetafile>();
    picture->LoadFromFile(fileName);
    return picture;
}
