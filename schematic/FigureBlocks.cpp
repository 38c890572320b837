#include "FigureBlocks.h"

#include "Drawing.h"
#include "Figure.h"
#include "Groups.h"
#include "StreamUtil.h"
#include "UID.h"

#include <utility>

namespace {

// The figure's UID, "0" when it has none.
QString UIDOrZero(const TFigure& figure) {
    try {
        return GetUID(figure);
    } catch (const EOndaError&) {
        return QStringLiteral("0");
    }
}

// Figures whose class keeps no UID get none.
void AssignUID(TFigure& figure, const QString& uid) {
    if (dynamic_cast<TUIDCarrier*>(&figure)) SetUID(figure, uid);
}

// The drawing's layer of that number, layer 0 for a number outside the list.
TLayer* LayerOrBase(TPCDrawing& drawing, int layerNumber) {
    if (layerNumber < 0 || layerNumber >= drawing.LayerCount()) layerNumber = 0;
    return drawing.LayerAt(layerNumber);
}

// A temporary block that lends the figures it writes: the caller's list keeps them.
class TBorrowingBlock {
public:
    TBorrowingBlock(TLayer* layer, TPCDrawing& drawing, const std::vector<TFigure*>& figures)
        : FBlock(layer, &drawing) {
        for (TFigure* figure : figures)
            FBlock.AddFigure(std::unique_ptr<TFigure>(figure));
    }
    // Whatever happens while writing, the figures go back unharmed.
    ~TBorrowingBlock() {
        for (auto& member : FBlock.ReleaseMembers())
            (void)member.release();
    }
    TBorrowingBlock(const TBorrowingBlock&) = delete;
    TBorrowingBlock& operator=(const TBorrowingBlock&) = delete;

    TBlock& Block() { return FBlock; }

private:
    TBlock FBlock;
};

// The one figure of an image, read from position 0 onto the layer; nullptr for an empty
// image or an unknown class. The image is left at position 0.
std::unique_ptr<TFigure> ReadSymbol(TMSImmagine& image, TLayer* layer, TPCDrawing& drawing) {
    if (image.Size() == 0) return nullptr;
    image.SetPosition(0);
    std::unique_ptr<TFigure> figure;
    try {
        figure = TFigure::ReadFigure(image, layer, &drawing, true);
    } catch (...) {
        image.SetPosition(0);
        throw;
    }
    image.SetPosition(0);
    return figure;
}

// Moves the figure so that its extent's left is x and its least y is y.
void MoveTopLeftTo(TFigure& figure, int32_t x, int32_t y) {
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    figure.GetExtent(maxX, maxY, minX, minY);
    const int64_t dx = int64_t(x) - minX;
    const int64_t dy = int64_t(y) - minY;
    figure.MoveBy(AddCoord(0, dx), AddCoord(0, dy));
}

// The name of a placed figure: its block name (nothing for a figure that is no block) and
// its handle.
QString PlacedName(const TFigure& figure) {
    const auto* block = dynamic_cast<const TBlock*>(&figure);
    return (block ? block->BlockName : QString()) + QString::number(figure.Handle());
}

} // namespace

// ---- TMSBlock -------------------------------------------------------------------------------

int TMSBlock::StoreSelection(bool storeUIDs, int layerNumber, TPCDrawing& drawing) {
    std::vector<TFigure*> figures;
    if (drawing.HasSelection && layerNumber >= 0 && layerNumber < drawing.LayerCount()) {
        const TLayer* layer = drawing.LayerAt(layerNumber);
        for (const auto& figure : drawing.Figures())
            if (figure->Selected && figure->Layer == layer) figures.push_back(figure.get());
    }
    return StoreFigures(storeUIDs, figures, layerNumber, drawing);
}

int TMSBlock::StoreLayer(bool storeUIDs, int layerNumber, TPCDrawing& drawing) {
    std::vector<TFigure*> figures;
    if (layerNumber >= 0 && layerNumber < drawing.LayerCount()) {
        const TLayer* layer = drawing.LayerAt(layerNumber);
        for (const auto& figure : drawing.Figures())
            if (figure->Layer == layer) figures.push_back(figure.get());
    }
    return StoreFigures(storeUIDs, figures, layerNumber, drawing);
}

int TMSBlock::StoreFigure(bool storeUIDs, TFigure& figure, TPCDrawing& drawing) {
    return StoreFigures(storeUIDs, {&figure}, drawing.IndexOfLayer(figure.Layer), drawing);
}

int TMSBlock::StoreFigures(bool storeUIDs, const std::vector<TFigure*>& figures, int layerNumber,
                           TPCDrawing& drawing) {
    Clear();
    if (figures.empty()) return 0;
    try {
        TBorrowingBlock borrowed(LayerOrBase(drawing, layerNumber), drawing, figures);
        TBlock& block = borrowed.Block();
        StreamUtil::WriteTaggedInt(1, *this, block.MemberCount(), 4);
        StreamUtil::WriteTaggedBool(2, *this, storeUIDs);
        if (storeUIDs)
            for (const auto& member : block.Members())
                StreamUtil::WriteTaggedString(3, *this, UIDOrZero(*member));
        block.BlockName.clear();
        block.SetName(QString());
        block.SaveToStream(*this);
    } catch (...) {
        Clear(); // no half-written block
        throw;
    }
    SetPosition(0);
    return 1;
}

std::vector<TFigure*> TMSBlock::LoadIntoDrawing(int layerNumber, TPCDrawing& drawing) {
    std::vector<TFigure*> result;
    if (Size() == 0) return result;
    SetPosition(0);
    // Everything is read and checked before the drawing sees a figure.
    std::unique_ptr<TFigureGrp> block;
    std::vector<QString> uids;
    bool withUIDs = false;
    try {
        const int32_t count = StreamUtil::ReadTaggedInt(1, *this, 4);
        // Every figure takes bytes of its own: a count beyond the bytes left is damage.
        if (count < 0 || count > Size() - Position()) throw EStreamError();
        withUIDs = StreamUtil::ReadTaggedBool(2, *this);
        if (withUIDs) {
            for (int32_t i = 0; i < count; ++i)
                uids.push_back(StreamUtil::ReadTaggedString(3, *this));
        }
        // Member records of classes the drawing cannot make are kept; no more members than
        // announced.
        block = TFigureGrp::ReadKeepingMembers(*this, LayerOrBase(drawing, layerNumber), &drawing);
        if (block && block->MemberCount() > count) throw EStreamError();
    } catch (...) {
        SetPosition(0);
        throw;
    }
    SetPosition(0);
    if (!block) return result;

    // The block hands its members to the drawing (selected, with their inspector objects),
    // then goes away empty. Member i is the figure of record i, which the UID i names.
    std::vector<TFigure*> members;
    for (const auto& member : block->Members())
        members.push_back(member.get());
    block->Explode();
    block.reset();

    for (size_t i = 0; i < members.size(); ++i) {
        TFigure* member = members[i];
        AssignUID(*member, i < uids.size() ? uids[i] : NewUID());
        member->Deselect();
        result.push_back(member);
    }
    return result;
}

void TMSBlock::SaveToStream(TStream& stream) {
    StreamUtil::WriteTaggedStream(FieldTag, stream, *this);
    SetPosition(0);
}

std::unique_ptr<TMSBlock> TMSBlock::LoadFromTaggedStream(TStream& stream) {
    auto block = std::make_unique<TMSBlock>();
    StreamUtil::ReadTaggedStream(FieldTag, stream, *block);
    block->SetPosition(0);
    return block;
}

// ---- symbol placement -----------------------------------------------------------------------

TFigure* PlaceSymbolBlock(TMSImmagine& image, int layerNumber, TPCDrawing& drawing, int32_t y, int32_t x) {
    return PlaceSymbolFigure(ReadSymbolFigure(image, layerNumber, drawing), layerNumber, drawing, y, x);
}

std::unique_ptr<TFigure> ReadSymbolFigure(TMSImmagine& image, int layerNumber, TPCDrawing& drawing) {
    if (layerNumber < 0 || layerNumber >= drawing.LayerCount()) layerNumber = 0;
    return ReadSymbol(image, drawing.LayerAt(layerNumber), drawing);
}

TFigure* PlaceSymbolFigure(std::unique_ptr<TFigure> figure, int layerNumber, TPCDrawing& drawing, int32_t y,
                           int32_t x) {
    if (!figure) return nullptr;
    if (layerNumber < 0 || layerNumber >= drawing.LayerCount()) layerNumber = 0;
    TFigure* placed = drawing.AddFigure(std::move(figure));
    placed->SetName(PlacedName(*placed));
    MoveTopLeftTo(*placed, x, y);
    drawing.DeSelectAll(layerNumber);
    return placed;
}

TFigure* PlaceSymbolAtStoredOrigin(TMSImmagine& image, int layerNumber, TPCDrawing& drawing) {
    return PlaceSymbolBlock(image, layerNumber, drawing, image.Top, image.Left);
}

std::unique_ptr<TFigure> LoadSymbolFigureAt(TMSImmagine& image, int32_t x, int32_t y, TPCDrawing& drawing,
                                            int layerNumber) {
    std::unique_ptr<TFigure> figure = ReadSymbol(image, LayerOrBase(drawing, layerNumber), drawing);
    if (!figure) return nullptr;
    MoveTopLeftTo(*figure, x, y);
    AssignUID(*figure, NewUID());
    return figure;
}
