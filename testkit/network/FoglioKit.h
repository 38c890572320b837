/*
 * Builds, in memory, all that a sheet needs in order to be edited, stored and calculated in a
 * test. A test opens a TSheetEnvironment first, then a TSheetProject, then sheets whose drawings
 * come from TKitFactory; Place and Join add devices and cables to them from the catalogue. The
 * drawing holds the figures in one ordered list, while the model objects and cable paths point at
 * them with raw pointers, so the drawing's destructor clears links from ports, devices, labels and
 * test points. Calls with no visible effect here are written to public fields or the project's
 * Log, which the test reads afterwards.
 */
#pragma once
// A sheet's surroundings for the sheet tests: a drawing that stands for the schematic's (plain
// figures of the drawing core for symbols, port circles, segments, nodes, texts, test points
// and free figures, a figure list whose order can be exchanged, layer blocks in a small format
// of its own) and the factory that makes it; a project with one catalogue library whose items
// make the devices and cables, that records what it is told, and that calculates its sheets;
// and helpers that place devices and draw cables as the sheet's editing would.

#include "CatalogoKit.h"
#include "Foglio.h"
#include "FoglioDrawing.h"
#include "Formatting.h"
#include "ImmagineSimbolo.h"
#include "Localizzazione.h"
#include "Metafile.h"
#include "MetafileCanvas.h"
#include "PercorsoCavo.h"
#include "Sorgenti.h"
#include "TestPoint.h"
#include "ValuteNazioni.h"

#include <QHash>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace sheetkit {

// A test point's figure: a box over its lines (10 units a character, 10 a line) from the text
// block's stored corner.
class TKitTestPointFigure : public TFakeItem<TRectangle>, public TTestPointFigure {
public:
    TSchematicItem* SchematicItem() override { return this; }
    // The rectangle starts with no size, both corners on the stored position, and SetLines then
    // spreads it from point 1. A test point named "TP1" at (100, 50) gets the box (100, 50) to
    // (130, 60): three characters wide, one line high.
    TKitTestPointFigure(const TParamTestPoint& params)
        : TFakeItem<TRectangle>(params.Left, params.Top, params.Left, params.Top, 1, psSolid, 0, bsClear, 0,
                                nullptr, true, nullptr),
          FFont(params.Font) {
        SetUID(*this, NewUID());
        SetLines({params.Name});
    }
    QString ClassName() const override { return QStringLiteral("TPCTestPoint"); }
    TFigure& Figure() override { return *this; }
    void Redraw() override { ++Redraws; }
    TTestPoint* TestPoint() const override { return FTestPoint; }
    void SetTestPoint(TTestPoint* testPoint) override { FTestPoint = testPoint; }
    // Point 1 is the anchor and is not written, so calling this again grows or shrinks the box to
    // the right and downwards without shifting it. The longest line sets the width. An empty list
    // leaves a box of no size at the corner.
    void SetLines(const QStringList& lines) override {
        qsizetype longest = 0;
        for (const QString& line : lines)
            longest = std::max(longest, line.size());
        const TPoint corner = GetPoint(1);
        SetPoint(2, {corner.X + int32_t(10 * longest), corner.Y});
        SetPoint(3, {corner.X + int32_t(10 * longest), corner.Y + int32_t(10 * lines.size())});
        SetPoint(4, {corner.X, corner.Y + int32_t(10 * lines.size())});
    }
    std::optional<TFontSpec> GetFont() const override { return FFont; }
    // Takes everything from the new font except its size: a figure at size 8 that is given Arial
    // 12 becomes Arial 8.
    void SetFont(const TFontSpec& font) override {
        const int height = FFont.Size;
        FFont = font;
        FFont.Size = height;
    }
    QString GetFontName() const override { return FFont.Name; }
    void SetFontName(const QString& name) override { FFont.Name = name; }
    TRect TextExtent() override {
        int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
        // GetExtent hands back the maxima before the minima, so the four values are put in order
        // again for the rectangle.
        GetExtent(maxX, maxY, minX, minY);
        return TRect{minX, minY, maxX, maxY};
    }
    void FollowContactPoint(int32_t, int32_t) override {}
    // Defined further down. With no Owner the call does nothing.
    void RemoveAndFree() override;
    // Set by CreateTestPointFigure and not owned; null for a figure made on its own.
    TFakeDrawing* Owner = nullptr;

private:
    TTestPoint* FTestPoint = nullptr;
    TFontSpec FFont;
};

// A free figure of layers 6, 7 and 8: a box of a class name ("TPCMultiLineDraw" for a
// multi-line drawing text) with a font name.
class TKitFreeFigure : public TFakeItem<TRectangle> {
public:
    // Each construction takes a new UID, so figures read back from a layer block do not keep the
    // identity of those that were stored.
    TKitFreeFigure(const QString& className, TRect box, const QString& fontName)
        : TFakeItem<TRectangle>(box.Left, box.Top, box.Right, box.Bottom, 1, psSolid, 0, bsClear, 0, nullptr,
                                true, nullptr),
          FontName(fontName), FClassName(className) {
        SetUID(*this, NewUID());
    }
    QString ClassName() const override { return FClassName; }
    // Written to the layer block for each free figure, but looked at for replacement only when the
    // class name is "TPCMultiLineDraw".
    QString FontName;

private:
    QString FClassName;
};

// The sheet's drawing. Every figure it frees first lets go of the model object it shows, as
// the schematic's figures do; and before that it reads the cable each figure of a cable's path
// still names, so that a cable freed before the drawing is caught (by the address sanitizer).
class TKitDrawing : public TSheetDrawing, public TFakeDrawing {
public:
    // Works in two passes over the figures, while the list and its figures still exist. The first
    // reads the cables, the second clears the pointers that ports, devices, labels and test points
    // hold to their figures, so that a model object outliving the drawing is not left with a
    // dangling one. Cables must therefore be freed after the drawing.
    ~TKitDrawing() override {
        for (const auto& figure : Figures) {
            const TCavo* cable = nullptr;
            if (auto* port = dynamic_cast<TPortFigure*>(figure.get())) cable = port->Cable();
            if (auto* segment = dynamic_cast<TSegmentFigure*>(figure.get())) cable = segment->Cable();
            if (auto* node = dynamic_cast<TNodeFigure*>(figure.get())) cable = node->Cable();
            // The cable's memory is read only when a list has been supplied, so a test that wants
            // a cable freed too early to be caught must set SeenCables. The code is added once per
            // figure: a path of port, segment and port adds it three times.
            if (cable && SeenCables) SeenCables->push_back(cable->Code);
        }
        for (const auto& figure : Figures) {
            if (auto* port = dynamic_cast<TPortFigure*>(figure.get()); port && port->Port())
                port->Port()->Figure = nullptr;
            if (auto* symbol = dynamic_cast<TDeviceSymbol*>(figure.get()); symbol && symbol->Device())
                symbol->Device()->SymbolFigure = nullptr;
            if (auto* text = dynamic_cast<TLabelFigure*>(figure.get()); text && text->Label())
                text->Label()->DetachFigure();
            if (auto* tp = dynamic_cast<TTestPointFigure*>(figure.get()); tp && tp->TestPoint())
                tp->TestPoint()->DetachFigure();
        }
    }

    // ---- TSchematicDrawing (both bases)
    bool IsReadOnly() const override { return ReadOnly; }
    // The base has to be named in the call; without the qualifier the function would call itself
    // without end.
    void KeepFigureInWorkArea(TFigure& figure, bool keepPosition) override {
        TFakeDrawing::KeepFigureInWorkArea(figure, keepPosition);
    }
    TLabelFigure* CreateLabelText(int layer, int32_t x, int32_t y, const TFontSpec& font,
                                  const QString& text) override {
        TLabelFigure* figure = TFakeDrawing::CreateLabelText(layer, x, y, font, text);
        // Without this entry Layer() would report slBase for the label, and it would be missing
        // from the block of its real layer.
        LayerOf[&figure->Figure()] = layer;
        return figure;
    }
    // The two coordinates passed in are ignored: the figure takes its place from Left and Top of
    // the parameters.
    TTestPointFigure* CreateTestPointFigure(int32_t, int32_t, const TParamTestPoint& params) override {
        auto* figure = Make<TKitTestPointFigure>(params);
        figure->Owner = this;
        LayerOf[figure] = slTestPoint;
        return figure;
    }
    int IndexOfFigure(const TFigure* figure) const override { return TFakeDrawing::IndexOfFigure(figure); }
    void RedrawSurface() override { TFakeDrawing::RedrawSurface(); }

    // ---- TSheetDrawing
    bool ApplyPageSetup(int32_t paper, int32_t orientation, int32_t bottom, int32_t top, int32_t left,
                        int32_t right, int32_t customHeight, int32_t customWidth) override {
        // A refused setup is not recorded, so PageSetups holds just the accepted ones. RefusePage
        // lets a test play a refusal on a drawing that can otherwise be changed.
        if (ReadOnly || RefusePage) return false;
        PageSetups.push_back({paper, orientation, bottom, top, left, right, customHeight, customWidth});
        return true;
    }
    // Within this class the flag stops ApplyPageSetup and SetFiguresAsBackground; the functions
    // that add, move or delete figures do not look at it.
    void SetReadOnly(bool flag) override { ReadOnly = flag; }
    void SetWorkMode(TSheetWorkMode mode) override { WorkMode = mode; }
    void SetPanMode(bool on) override { Pan = on; }
    void SetShown(bool shown) override { Shown = shown; }
    void SetLayerShown(int n, bool shown) override { LayerShown[n] = shown; }
    void DeselectAllLayers() override {
        ++Deselections;
        for (const auto& figure : Figures)
            figure->Selected = false;
    }
    void Refresh() override { ++Refreshes; }
    int FigureCount() const override { return static_cast<int>(Figures.size()); }
    // An index outside the list throws std::out_of_range. That covers negative ones too, since the
    // cast turns them into very large numbers.
    TFigure* FigureAt(int index) const override { return Figures.at(static_cast<size_t>(index)).get(); }
    void ExchangeFigures(int a, int b) override {
        // The owning pointers change places, not the figures, so the addresses kept in cable paths
        // and in LayerOf stay valid.
        std::swap(Figures.at(static_cast<size_t>(a)), Figures.at(static_cast<size_t>(b)));
    }
    // The result follows the order of the figure list, which makes that order part of what
    // StoreLayerBlock writes.
    std::vector<TFigure*> FiguresOfLayer(int n) const override {
        std::vector<TFigure*> result;
        for (const auto& figure : Figures)
            if (Layer(figure.get()) == n) result.push_back(figure.get());
        return result;
    }
    std::vector<TFigure*> SelectedFigures() const override {
        std::vector<TFigure*> result;
        for (const auto& figure : Figures)
            if (figure->Selected) result.push_back(figure.get());
        return result;
    }
    // Block: tag 1 count, then per figure 2 class name, 3-6 the box, 7 the font name.
    QByteArray StoreLayerBlock(int n) override {
        const std::vector<TFigure*> figures = FiguresOfLayer(n);
        // An empty layer gives an empty block rather than a count of zero; LoadLayerBlock takes an
        // empty block as nothing to load.
        if (figures.empty()) return {};
        TMemoryStream out;
        StreamUtil::WriteTaggedInt(1, out, static_cast<int32_t>(figures.size()));
        for (TFigure* figure : figures) {
            const TRect box = ExtentOf(*figure);
            StreamUtil::WriteTaggedString(2, out, figure->ClassName());
            StreamUtil::WriteTaggedInt(3, out, box.Left);
            StreamUtil::WriteTaggedInt(4, out, box.Top);
            StreamUtil::WriteTaggedInt(5, out, box.Right);
            StreamUtil::WriteTaggedInt(6, out, box.Bottom);
            // A figure of another kind is stored with an empty font name. LoadLayerBlock makes a
            // TKitFreeFigure for each record, so such a figure comes back as a free figure that
            // merely reports the stored class name.
            auto* free = dynamic_cast<TKitFreeFigure*>(figure);
            StreamUtil::WriteTaggedString(7, out, free ? free->FontName : QString());
        }
        return out.Bytes();
    }
    // Must read the tags in exactly the order StoreLayerBlock writes them; a field added on one
    // side has to be added at the same place on the other.
    std::vector<TFigure*> LoadLayerBlock(int n, const QByteArray& block) override {
        std::vector<TFigure*> result;
        if (block.isEmpty()) return result;
        TMemoryStream in(block);
        const int32_t count = StreamUtil::ReadTaggedInt(1, in);
        // The figures are gathered here first and join the drawing after the last one has been
        // read, so an exception in the middle of a block leaves the drawing as it was.
        std::vector<std::unique_ptr<TKitFreeFigure>> read;
        for (int32_t i = 0; i < count; ++i) {
            const QString name = StreamUtil::ReadTaggedString(2, in);
            TRect box;
            box.Left = StreamUtil::ReadTaggedInt(3, in);
            box.Top = StreamUtil::ReadTaggedInt(4, in);
            box.Right = StreamUtil::ReadTaggedInt(5, in);
            box.Bottom = StreamUtil::ReadTaggedInt(6, in);
            read.push_back(std::make_unique<TKitFreeFigure>(name, box, StreamUtil::ReadTaggedString(7, in)));
        }
        for (auto& figure : read)
            result.push_back(AddFree(n, std::move(figure)));
        return result;
    }
    // Records the figures made background figures; with toBack they open the figure list, as
    // the sheet's drawing puts them.
    void SetFiguresAsBackground(const std::vector<TFigure*>& figures, bool toBack) override {
        if (ReadOnly) return;
        // Calls add up: the list is not cleared in between, and it also keeps figures that the
        // drawing does not hold.
        Background.insert(Background.end(), figures.begin(), figures.end());
        if (!toBack) return;
        std::vector<std::unique_ptr<TFigure>> front;
        // The figures are taken out in the order the caller gave, not in list order. With the list
        // A B C D and the figures C, A the result is C A B D.
        for (TFigure* figure : figures) {
            const auto at = std::find_if(Figures.begin(), Figures.end(),
                                         [figure](const auto& f) { return f.get() == figure; });
            // Passes over a figure the drawing does not hold, and also the second mention of one
            // already taken out.
            if (at == Figures.end()) continue;
            front.push_back(std::move(*at));
            // The pointer in this slot has been moved from and is empty, so erasing it does not
            // free the figure. Leaving the slot in place would put a null in the list for the next
            // search and for later loops.
            Figures.erase(at);
        }
        Figures.insert(Figures.begin(), std::make_move_iterator(front.begin()), std::make_move_iterator(front.end()));
    }
    TDeviceSymbol* PlaceSymbol(const TMSImmagine& image, int32_t x, int32_t y) override {
        TFakeSymbol* symbol = MakeSymbol(x, y, image.Width(), image.Height());
        LayerOf[symbol] = slBase;
        return symbol;
    }
    // Turns the stored records of a cable into linked figures in three steps: check the sequence
    // and find the ports, make the figures, then join the segments to their neighbours. The
    // records alternate between junctions and segments, for example port, segment, node, segment,
    // port. All the explicit throws lie in the first step, so a rejected record leaves the cable
    // and its path untouched.
    void BuildCablePath(const std::vector<std::unique_ptr<TParamCavo>>& elements, TCavo& cable,
                        const TSheetPortResolver& portFor) override {
        const int count = static_cast<int>(elements.size());
        // A path begins and ends with a junction, so its length is odd, and the shortest one is
        // junction, segment, junction: lengths 0, 1, 2 and 4 are rejected, 3 and 5 pass.
        if (count < 3 || count % 2 == 0) throw EStreamError();
        std::vector<TPortFigure*> ports(elements.size(), nullptr);
        for (int i = 0; i < count; ++i) {
            const TParamCavo* element = elements[size_t(i)].get();
            const bool segment = dynamic_cast<const TParamSegmento*>(element) != nullptr;
            // Segments must stand at the odd positions and nowhere else. The static_cast and the
            // index arithmetic of the later steps rely on this.
            if (segment != (i % 2 == 1)) throw EStreamError();
            if (auto* end = dynamic_cast<const TParamPuntoContatto*>(element)) {
                TPortFigure* port = portFor(i, *end);
                // A port that cannot be found is reported with a message of its own, while a port
                // already taken by a cable counts as a damaged record like the checks above.
                if (!port) throw EOndaError(MessageText(112));
                if (!port->IsFree()) throw EStreamError();
                ports[size_t(i)] = port;
            }
        }
        TCablePath path;
        std::vector<std::pair<TFakeSegment*, bool>> segments;
        for (int i = 0; i < count; ++i) {
            const TParamCavo* element = elements[size_t(i)].get();
            // Filled in by the first loop, so the resolver is asked once per port. Null marks a
            // position that holds a node or a segment.
            if (TPortFigure* port = ports[size_t(i)]) {
                port->SetCable(&cable);
                path.push_back(&port->Figure());
            } else if (auto* nodeRecord = dynamic_cast<const TParamNodo*>(element)) {
                TFakeNode* node = AddNode(nodeRecord->X, nodeRecord->Y);
                node->SetCable(&cable);
                path.push_back(node);
            } else {
                const auto& record = static_cast<const TParamSegmento&>(*element);
                TFakeSegment* segment = AddSegment({record.X1, record.Y1}, {record.X2, record.Y2});
                segment->PenColor = static_cast<TColor>(cable.PenColor);
                segment->PenWidth = cable.PenWidth;
                segment->PenStyle = cable.PenStyle;
                segment->SetCable(&cable);
                // A segment is stored reversed when its start is not the element just before it.
                // At i = 3 a StartIndex of 2 means drawn forwards, and 4 means drawn from the far
                // end.
                segments.emplace_back(segment, record.StartIndex != i - 1);
                path.push_back(segment);
            }
        }
        // Joining needs a loop of its own because the figure after a segment does not exist yet
        // when the segment is made. Each element put one entry in the path, so segment k lies at
        // 2k + 1 between its neighbours 2k and 2k + 2; for k = 1 these are 2 and 4.
        for (size_t k = 0; k < segments.size(); ++k) {
            auto [segment, reversed] = segments[k];
            TFigure* before = path[2 * k];
            TFigure* after = path[2 * k + 2];
            segment->JoinStartTo(reversed ? after : before);
            segment->JoinEndTo(reversed ? before : after);
            segment->UpdateFromEnds();
        }
        // Replaces the whole path at the end. The path points at the figures and does not own
        // them; the drawing does.
        cable.Path = std::move(path);
    }
    // Ordering and aligning are recorded only: no figure changes its place.
    void OrderSelection(uint8_t mode) override { Orders.push_back(mode); }
    void AlignSelection(uint8_t first, uint8_t second) override { Alignments.emplace_back(first, second); }
    QStringList InstalledFontNames() const override { return Fonts; }
    // Returns true when there was nothing to replace. Names are compared without regard to case,
    // so "arial" counts as installed when "Arial" is in the list. The substitute itself is not
    // checked against that list.
    bool ReplaceMissingDrawingTextFonts(const QStringList& installed, const QString& substitute) override {
        bool none = true;
        for (const auto& figure : Figures)
            if (auto* free = dynamic_cast<TKitFreeFigure*>(figure.get());
                free && free->ClassName() == QLatin1String("TPCMultiLineDraw") &&
                !installed.contains(free->FontName, Qt::CaseInsensitive)) {
                free->FontName = substitute;
                none = false;
            }
        return none;
    }

    // ---- cable topology
    TNodeFigure* NewCableNode(int32_t x, int32_t y) override { return AddNode(x, y); }
    TSegmentFigure* NewCableSegment(TPoint a, TPoint b) override { return AddSegment(a, b); }
    TFigure* TakeStartJunction(TSegmentFigure& target, TSegmentFigure& source) override {
        return TakeJunction(target, source, true);
    }
    TFigure* TakeEndJunction(TSegmentFigure& target, TSegmentFigure& source) override {
        return TakeJunction(target, source, false);
    }
    void SelectFigures(const std::vector<TFigure*>& figures) override {
        for (const auto& figure : Figures)
            figure->Selected = false;
        AddToSelection(figures);
    }
    void AddToSelection(const std::vector<TFigure*>& figures) override {
        // Null entries are passed over, and figures selected before stay selected; SelectFigures
        // is the one that clears first.
        for (TFigure* figure : figures)
            if (figure) figure->Selected = true;
    }
    // The index counts in the list after the figure has been taken out. Moving A to 2 in A B C D
    // leaves B C D and then gives B C A D. A negative index means the front, one past the end
    // means the back, and a figure not in the list is left alone.
    void MoveFigureTo(TFigure& figure, int index) override {
        const int from = IndexOfFigure(&figure);
        if (from < 0) return;
        std::unique_ptr<TFigure> held = std::move(Figures[size_t(from)]);
        Figures.erase(Figures.begin() + from);
        const size_t at = std::min(size_t(std::max(index, 0)), Figures.size());
        Figures.insert(Figures.begin() + std::ptrdiff_t(at), std::move(held));
    }
    void SoundConnect() override { ++Sounds; }
    // Hands the junction at one end of source over to the same end of target and returns it. It
    // must be read before source is detached, since source is the only one here that knows it.
    TFigure* TakeJunction(TSegmentFigure& target, TSegmentFigure& source, bool start) {
        TFigure* joined = start ? source.StartFigure() : source.EndFigure();
        if (joined) {
            if (start)
                source.DetachStart();
            else
                source.DetachEnd();
        } else {
            // With nothing joined at that end, a new node is made where source ends: point 1 is
            // its start, point 2 its end. The node is joined to target alone and has no cable yet,
            // so the caller must set one.
            const TPoint at = source.Figure().GetPoint(start ? 1 : 2);
            joined = AddNode(at.X, at.Y);
        }
        if (start)
            target.JoinStartTo(joined);
        else
            target.JoinEndTo(joined);
        return joined;
    }
    int Sounds = 0;

    // ---- clipboard, paste and delete
    void MoveSelectionBy(int32_t dx, int32_t dy) override {
        for (TFigure* figure : SelectedFigures())
            figure->MoveBy(dx, dy);
    }
    TRect SelectionBounds() override {
        // Starts with no box rather than a zero one, which would pull the bounds to the origin.
        // Boxes (10, 20, 30, 40) and (25, 5, 60, 35) give (10, 5, 60, 40); an empty selection
        // gives a default rectangle.
        std::optional<TRect> bounds;
        for (TFigure* figure : SelectedFigures()) {
            const TRect box = ExtentOf(*figure);
            bounds = bounds ? TRect{std::min(bounds->Left, box.Left), std::min(bounds->Top, box.Top),
                                    std::max(bounds->Right, box.Right), std::max(bounds->Bottom, box.Bottom)}
                            : box;
        }
        return bounds.value_or(TRect{});
    }
    int32_t WorkAreaWidth() const override { return Width; }
    int32_t WorkAreaHeight() const override { return Height; }
    // The selected figures of the layer in the layer-block format (UIDs are not kept): the
    // unselected ones leave the layer while it is stored.
    QByteArray StoreSelectionBlock(int n, bool) override {
        std::vector<TFigure*> unselected;
        // This walks a copy of the layer's figures, so changing LayerOf inside the loop does not
        // disturb it.
        for (TFigure* figure : FiguresOfLayer(n))
            if (!figure->Selected) {
                unselected.push_back(figure);
                LayerOf[figure] = -1;
            }
        const QByteArray block = StoreLayerBlock(n);
        // Puts the hidden figures back on layer n, which is where each of them was found, so the
        // drawing's layers read the same as before the call.
        for (TFigure* figure : unselected)
            LayerOf[figure] = n;
        return block;
    }
    void DeleteFigure(TFigure* figure) override {
        if (!figure) return;
        // Has to come before Remove, after which the figure may no longer be there to mark.
        figure->Deleted = true;
        Remove(figure);
    }

    // ---- object templates
    // An empty picture: the kit draws nothing.
    std::unique_ptr<TMetafile> GetSelectionMetafile() override { return std::make_unique<TMetafile>(); }
    // The work area's frame at the recording's scale times its size; the layers the recording
    // shows, whether the ports show their results and the scale are remembered for each picture.
    std::unique_ptr<TMetafile> RecordSheet(const TSheetRecording& recording) override {
        const double scale = recording.Scale;
        auto picture = std::make_unique<TMetafile>();
        {
            // The canvas sits in a block of its own so that it is destroyed before the picture
            // gets its size and is handed out.
            TMetafileCanvas canvas(*picture, int(TMetafile::MMToPixels(Width * 10) * scale),
                                   int(TMetafile::MMToPixels(Height * 10) * scale));
            canvas.Rectangle(0, 0, int(TMetafile::MMToPixels(Width * 10) * scale),
                             int(TMetafile::MMToPixels(Height * 10) * scale));
        }
        // Width times ten times the scale, cut to a whole number: a Width of 2970 at scale 0.5
        // gives 14850.
        picture->SetMMWidth(int(Width * 10 * scale));
        picture->SetMMHeight(int(Height * 10 * scale));
        std::map<int, bool> layers;
        for (int n = 0; n < SheetLayerCount; ++n)
            layers[n] = recording.Layers[size_t(n)];
        Pictures.push_back({scale, layers, recording.PortResults});
        return picture;
    }
    struct TPictureTaken {
        double Scale;
        std::map<int, bool> LayersShown;
        bool PortResults = false;
    };
    // One entry per RecordSheet call, in the order of the calls.
    std::vector<TPictureTaken> Pictures;

    // ---- making figures as the schematic would
    TFakeNode* AddNode(int32_t x, int32_t y) {
        auto* node = Make<TFakeNode>(x, y);
        node->Owner = this;
        LayerOf[node] = slNodi;
        return node;
    }
    TFakeSegment* AddSegment(TPoint a, TPoint b) {
        auto* segment = Make<TFakeSegment>(a, b);
        segment->Owner = this;
        LayerOf[segment] = slBase;
        return segment;
    }
    TKitFreeFigure* AddFree(int layer, std::unique_ptr<TKitFreeFigure> figure) {
        // Taken before the move, which leaves the unique_ptr empty.
        TKitFreeFigure* raw = figure.get();
        Figures.push_back(std::move(figure));
        LayerOf[raw] = layer;
        return raw;
    }
    // Figures put in the list by something other than this class's own functions have no entry, so
    // a port falls back to the contact point layer and anything else to slBase.
    int Layer(const TFigure* figure) const {
        const auto at = LayerOf.find(figure);
        if (at != LayerOf.end()) return at->second;
        return dynamic_cast<const TPortFigure*>(figure) ? slPuntiContatto : slBase;
    }

    struct TPageSetup {
        int32_t Paper, Orientation, Bottom, Top, Left, Right, CustomHeight, CustomWidth;
        // Lets a test compare a whole recorded setup with the expected one in a single check.
        friend bool operator==(const TPageSetup&, const TPageSetup&) = default;
    };
    std::vector<TPageSetup> PageSetups;
    bool RefusePage = false;
    std::optional<TSheetWorkMode> WorkMode; // none: never asked for one
    bool Pan = false;
    bool Shown = false;
    std::map<int, bool> LayerShown;
    int Deselections = 0;
    int Refreshes = 0;
    std::vector<int> Orders;
    std::vector<std::pair<uint8_t, uint8_t>> Alignments;
    std::vector<TFigure*> Background;
    QStringList Fonts{QStringLiteral("DejaVu Sans"), QStringLiteral("Arial"), QStringLiteral("Courier New")};
    // Keyed by address and not owning. It takes the place of a layer field in the figures, so code
    // that adds a figure to any layer but the fallback one must enter it here.
    std::map<const TFigure*, int> LayerOf;
    // Receives the code of the cable of every path figure when the drawing is freed.
    QStringList* SeenCables = nullptr;
};

inline void TKitTestPointFigure::RemoveAndFree() {
    // The figure may be gone once this returns, so nothing of it may be touched afterwards.
    if (Owner) Owner->Remove(this);
}

// Makes a TKitDrawing for every sheet; keeps the last one made.
class TKitFactory : public TSheetDrawingFactory {
public:
    std::unique_ptr<TSheetDrawing> CreateSheetDrawing(TFoglio&, TStatusPanel*, TStatusPanel*) override {
        auto drawing = std::make_unique<TKitDrawing>();
        // Kept as a raw pointer because ownership goes to the caller. Last is valid only while the
        // sheet keeps its drawing, and with several sheets it shows the newest one.
        Last = drawing.get();
        ++Made;
        return drawing;
    }
    TKitDrawing* Last = nullptr;
    int Made = 0;
};

// The cast is not checked, so the sheet must have a drawing and that drawing must come from
// TKitFactory.
inline TKitDrawing& DrawingOf(TFoglio& sheet) {
    return static_cast<TKitDrawing&>(*sheet.SheetDrawing());
}

// ---- the catalogue ----------------------------------------------------------------------

const QString LibraryGuid = QStringLiteral("{5A3F0B6E-1C2D-4E5F-8A9B-0C1D2E3F4A5B}");

// Each port gets the same band, 40 to 2400, which AddPathOutput's loss tables span from end to
// end. The returned port belongs to the list; MakeLibrary keeps such references to name an input
// as the partner of later outputs.
inline TPuntoContatto& AddPort(TListPC& ports, uint8_t kind, int32_t x, int32_t y) {
    TPuntoContatto& port = ports.Add(NewPortOfKind(kind));
    port.X = x;
    port.Y = y;
    port.Bands->Add(40, 2400);
    return port;
}

// An output with a flat loss towards its partner.
inline void AddPathOutput(TListPC& ports, uint8_t kind, int32_t x, int32_t y, TPuntoContatto& partner,
                          double loss) {
    // The cast is right only for kinds whose ports have a partner, such as cpUscita and
    // cpUscitaUtente used below. The partner is held by address, so the input has to be added
    // first and must live as long as the output.
    auto& port = static_cast<TPuntoContattoConPartner&>(AddPort(ports, kind, x, y));
    port.Partner = &partner;
    port.PathTable->Add(40, loss);
    port.PathTable->Add(2400, loss);
}

// One library "Kit" of: SRC (a source, its output at the right), TAP (input left, through
// output right at 1 dB, user outlet below at 15 dB), SPL (a splitter, two outputs at 4 dB),
// END (a terminator), and the cables RG6 and RG11 (coaxial, 10 and 5 dB per 100 m) and LINE (a
// graphic line).
inline std::unique_ptr<TLibreria> MakeLibrary() {
    auto library = std::make_unique<TLibreria>();
    library->ShortDescription = QStringLiteral("Kit");
    // Add returns the general group type; the cast is sound because the object just handed over is
    // a TGruppoDispositivi.
    auto& group = static_cast<TGruppoDispositivi&>(
        library->DeviceGroups->Add(std::make_unique<TGruppoDispositivi>(QStringLiteral("Kit"), QString())));

    auto source = catkit::MakeItem<TSorgenteSegnaleLibreria>(QStringLiteral("SRC"), {}, 100, 50);
    source->Bands->Add(40, 2400);
    // Port positions are measured from the item's own corner: on an item of 100 by 50, (100, 25)
    // is the middle of the right edge.
    AddPort(*source->PointDefs, cpUscitaSorgente, 100, 25);
    group.Items->Add(std::move(source));

    auto tap = catkit::MakeItem<TDerivatoreLibreria>(QStringLiteral("TAP"), {}, 80, 60);
    tap->IsOutlet = true;
    TPuntoContatto& input = AddPort(*tap->PointDefs, cpIngresso, 0, 30);
    AddPathOutput(*tap->PointDefs, cpUscita, 80, 30, input, 1);
    AddPathOutput(*tap->PointDefs, cpUscitaUtente, 40, 60, input, 15);
    group.Items->Add(std::move(tap));

    auto splitter = catkit::MakeItem<TPartitoreLibreria>(QStringLiteral("SPL"), {}, 60, 60);
    TPuntoContatto& in = AddPort(*splitter->PointDefs, cpIngresso, 0, 30);
    AddPathOutput(*splitter->PointDefs, cpUscita, 60, 10, in, 4);
    AddPathOutput(*splitter->PointDefs, cpUscita, 60, 50, in, 4);
    group.Items->Add(std::move(splitter));

    auto end = catkit::MakeItem<TTerminatoreLibreria>(QStringLiteral("END"), {}, 30, 30);
    AddPort(*end->PointDefs, cpIngresso, 0, 15);
    group.Items->Add(std::move(end));

    auto& cables = static_cast<TGruppoCavi&>(
        library->CableGroups->Add(std::make_unique<TGruppoCavi>(QStringLiteral("Cavi"), QString())));
    // The loss is the same at both ends of the band, so expected results need no interpolation: 50
    // m of RG6 stand for 5 dB at any frequency, 50 m of RG11 for 2.5 dB.
    for (const auto& [code, loss] :
         {std::pair{QStringLiteral("RG6"), 10.0}, std::pair{QStringLiteral("RG11"), 5.0}}) {
        auto coax = catkit::MakeCable<TCavoCoassialeLibreria>(code);
        coax->PenColor = 0x404040;
        coax->PenWidth = 2;
        coax->Bands->Add(40, 2400);
        coax->LossTable->Add(40, loss);
        coax->LossTable->Add(2400, loss);
        cables.Items->Add(std::move(coax));
    }
    cables.Items->Add(catkit::MakeCable<TCavoGraficoLibreria>(QStringLiteral("LINE")));
    // Lookups compare against this identifier and Join writes it into each cable, so the three
    // must agree or the items will not be found.
    library->SetLibraryId(LibraryGuid, true);
    return library;
}

// ---- the project ------------------------------------------------------------------------

// A project of sheets over the kit's library: it finds items, hands out device numbers,
// records what it is told (Log), keeps its own custom products and calculates its sheets.
class TSheetProject : public TProjectLink, public TBillProject, public TCalculationProject {
public:
    // The library becomes item 0 of the catalogue, which Library() and the two lookups by code
    // count on.
    TSheetProject() { Catalogue.Add(MakeLibrary()); }

    TListLibrerie Catalogue;
    TListProdottiPersonalizzati Products;
    // Not owned and not filled by this class. A test adds its sheets here itself; a sheet left out
    // takes no part in the calculation.
    std::vector<TFoglio*> Sheets;
    std::vector<QString> Log;
    int DeviceNumbers = 0;
    bool Modified = false;
    bool Invalid = true;

    // ---- TProjectLink
    int NextDeviceNumber() override { return ++DeviceNumbers; }
    // Both flags are overwritten, not combined: a later call with false clears what an earlier one
    // set.
    void MarkChanged(bool modified, bool resultsInvalid) override {
        Modified = modified;
        Invalid = resultsInvalid;
    }
    void SetModified(bool flag) override { Modified = flag; }
    bool ResultsInvalid() const override { return Invalid; }
    QString FindDeviceArticle(const QString& code, const QString& libraryId) override {
        TDispositivoLibreria* item = FindDeviceItem(code, libraryId);
        return item ? item->Article : QString();
    }
    QByteArray FindDeviceSymbol(const QString&, const QString&) override { return {}; }
    void NotifyPanModeChanged(bool down) override { Log.push_back(QStringLiteral("pan %1").arg(int(down))); }
    void BeginUndoGroup(const QString& caption, TSheetLink&) override {
        Log.push_back(QStringLiteral("begin ") + caption);
    }
    void EndUndoGroup() override { Log.push_back(QStringLiteral("end")); }
    void RecordUndo(TUndoEdit edit, TSheetLink&, TOndaObject& object) override {
        // Indexed by the numeric value of the edit, so the names must stay in the order of
        // TUndoEdit and a new kind needs an entry here. Value 2, for instance, is logged as
        // "LabelMoved" followed by the object's class name.
        static const char* const names[] = {"DeviceInserted", "LabelInserted",     "LabelMoved",
                                            "LabelChanged",   "CableStyleChanged", "CableLengthChanged"};
        Log.push_back(QString::fromLatin1(names[int(edit)]) + QLatin1Char(' ') + object.ClassName());
    }
    void RecordReplacement(TSheetLink&, TOndaObject& newObject, TOndaObject& oldObject) override {
        // The old object's UID is written first, the reverse of the parameter order.
        Log.push_back(QStringLiteral("Replaced %1 %2").arg(GetUID(oldObject), GetUID(newObject)));
    }
    void RecordSelectionArrangement(TSheetLink&, bool align, int first, int second) override {
        Log.push_back(QStringLiteral("%1 %2 %3").arg(align ? "Align" : "Order").arg(first).arg(second));
    }
    // The interface is const but hands out a list that can be changed. The cast is valid as long
    // as the project object itself is not declared const.
    TListLibrerie* Libraries() const override { return const_cast<TListLibrerie*>(&Catalogue); }
    bool FindDeviceItem(const QString& code, const QString& libraryId, bool, TLibreria*& library,
                        TDispositivoLibreria*& item) const override {
        // The member function passed at the end decides whether devices or cables are searched.
        // The bool parameter has no effect here.
        return Find(code, libraryId, library, item, &TLibreria::FindDevice);
    }
    bool FindCableItem(const QString& code, const QString& libraryId, bool, TLibreria*& library,
                       TCavoLibreria*& item) const override {
        return Find(code, libraryId, library, item, &TLibreria::FindCable);
    }
    void ApplyCableStyleEverywhere(const QString& code, const QString&, int32_t, int32_t, int32_t) override {
        Log.push_back(QStringLiteral("style everywhere ") + code);
    }
    TBillProject* BillProject() override { return this; }
    // Today's prices: the list price, 90 % of it as purchase price and 120 % as selling price.
    std::unique_ptr<TPrezziProdotto> FrozenPrices(const TArticoloLibreria& item,
                                                  const QString& libraryId) const override {
        auto prices = std::make_unique<TPrezziProdotto>();
        prices->Code = item.Code;
        prices->Library = libraryId;
        prices->KeptListPrice = QString::number(item.ListPrice);
        prices->NetPurchasePrice = QString::number(item.ListPrice * 0.9);
        prices->NetSellingPrice = QString::number(item.ListPrice * 1.2);
        return prices;
    }
    std::unique_ptr<TProdottoAggiuntivo> FrozenProduct(const TProdottoAggiuntivo& product) const override {
        std::unique_ptr<TProdottoAggiuntivo> copy = product.Clone();
        // The changed price tells the frozen copy from its source, which is left as it was.
        copy->NetSellingPrice = QStringLiteral("99");
        return copy;
    }

    // ---- TBillProject
    TDispositivoLibreria* FindDeviceItem(const QString& code, const QString& libraryId) override {
        TLibreria* library = nullptr;
        TDispositivoLibreria* item = nullptr;
        FindDeviceItem(code, libraryId, true, library, item);
        return item;
    }
    TCavoLibreria* FindCableItem(const QString& code, const QString& libraryId) override {
        TLibreria* library = nullptr;
        TCavoLibreria* item = nullptr;
        FindCableItem(code, libraryId, true, library, item);
        return item;
    }
    const TListProdottiPersonalizzati& GetCustomProducts() override { return Products; }
    // Live prices are all zero, so an amount other than zero in a bill must come from somewhere
    // else, such as frozen prices.
    double GetItemPrice(const TBillSheet*, const TDispositivoLibreria&, int) override { return 0; }
    double GetItemPrice(const TBillSheet*, const TCavoLibreria&, int) override { return 0; }
    double GetItemPrice(const TBillSheet*, const TProdottoAggiuntivo&, int) override { return 0; }
    double GetItemPrice(const TBillSheet*, const TManodopera&, int) override { return 0; }

    // ---- TCalculationProject
    std::vector<TListDispositivi*> CalculationDeviceLists() override {
        std::vector<TListDispositivi*> lists;
        for (TFoglio* sheet : Sheets)
            if (!sheet->IsFrozen()) lists.push_back(&sheet->Devices());
        return lists;
    }
    void SelectDeviceSymbol(TDispositivo&) override {}

    TLibreria& Library() const { return Catalogue.Item(0); }
    // The result is dereferenced unchecked, so the code must be one that MakeLibrary creates. For
    // a code that may be unknown use FindDeviceItem, which returns null.
    TDispositivoLibreria& DeviceItem(const QString& code) const { return *Library().FindDevice(code); }
    TCavoLibreria& CableItem(const QString& code) const { return *Library().FindCable(code); }

private:
    // The item of the code in the library of that identifier.
    template <class TItem>
    bool Find(const QString& code, const QString& libraryId, TLibreria*& library, TItem*& item,
              TItem* (TLibreria::*lookUp)(const QString&) const) const {
        library = LibraryOf(libraryId);
        item = library ? (library->*lookUp)(code) : nullptr;
        if (!item) library = nullptr;
        return item != nullptr;
    }
    TLibreria* LibraryOf(const QString& guid) const {
        for (int i = 0; i < Catalogue.Count(); ++i)
            if (Catalogue.Item(i).Guid == guid) return &Catalogue.Item(i);
        return nullptr;
    }
};

// ---- placing devices and drawing cables ----------------------------------------------------

inline TFontSpec LabelFont() {
    TFontSpec font;
    font.Name = QStringLiteral("DejaVu Sans");
    font.Size = 8;
    return font;
}

// A device of the kit's item at (x, y) on the sheet, with its article label when asked and the
// sheet has a drawing.
inline TDispositivo& Place(TSheetProject& project, TFoglio& sheet, const QString& code, int32_t x, int32_t y,
                           bool label = true) {
    // The device goes into the sheet's list before its label is made, and the reference comes from
    // Add because ownership has passed to that list.
    TDispositivo& device =
        sheet.Devices().Add(sheet.CreateDeviceFromItem(project.DeviceItem(code), &project.Library(), x, y));
    if (label && sheet.Drawing()) device.CreateLabel(LabelFont(), slText, *sheet.Drawing());
    return device;
}

// Needs a port that is already shown: without a drawing its Figure is null and this cannot be
// called.
inline TPoint CentreOf(const TPuntoContatto& port) {
    return port.Figure->Figure().GetPoint(1);
}

// A valid cable of the kit's item from port a to port b through nodes at the bends, of that
// length, as the cable tool leaves it: segments bound to their neighbours (the first one drawn
// from b's side when reversed), every figure knowing the cable.
inline TCavo& Join(TSheetProject& project, TFoglio& sheet, TPuntoContatto& a, TPuntoContatto& b,
                   const QString& code, double length, const std::vector<TPoint>& bends = {},
                   bool reverseFirst = false) {
    TKitDrawing& drawing = DrawingOf(sheet);
    std::unique_ptr<TCavo> made = project.CableItem(code).CreateCable(&sheet.Cables());
    made->LibraryId = LibraryGuid;
    made->Length = length;
    TCavo& cable = sheet.Cables().Add(std::move(made));
    std::vector<TFigure*> junctions{&a.Figure->Figure()};
    for (const TPoint& bend : bends) {
        TFakeNode* node = drawing.AddNode(bend.X, bend.Y);
        node->SetCable(&cable);
        junctions.push_back(node);
    }
    junctions.push_back(&b.Figure->Figure());
    cable.Path.push_back(junctions.front());
    // One segment for each pair of neighbouring junctions: a, bend, b makes two. The first
    // junction is already in the path, so each turn adds the segment and the junction after it.
    for (size_t i = 0; i + 1 < junctions.size(); ++i) {
        TFakeSegment* segment = drawing.AddSegment(junctions[i]->GetPoint(1), junctions[i + 1]->GetPoint(1));
        // Only the first segment can be turned round. Its start and end change places, while the
        // path still runs from a to b, which is the case where a segment's own direction disagrees
        // with the cable's.
        const bool reversed = reverseFirst && i == 0;
        segment->JoinStartTo(reversed ? junctions[i + 1] : junctions[i]);
        segment->JoinEndTo(reversed ? junctions[i] : junctions[i + 1]);
        segment->UpdateFromEnds();
        segment->PenColor = static_cast<TColor>(cable.PenColor);
        segment->PenWidth = cable.PenWidth;
        segment->SetCable(&cable);
        cable.Path.push_back(segment);
        cable.Path.push_back(junctions[i + 1]);
    }
    a.Figure->SetCable(&cable);
    b.Figure->SetCable(&cable);
    // Comes last, once the path is complete and ports, nodes and segments all know the cable.
    cable.SetValid();
    return cable;
}

// The settings, a decimal comma and scripted UI services for the life of a test.
class TSheetEnvironment {
public:
    // The global settings pointer and format are saved in the initialiser list, before the body
    // replaces them. Environments that overlap must end in the reverse order of their making, or
    // the wrong values are put back.
    TSheetEnvironment()
        : Settings(Currencies), FSavedSettings(Impostazioni), FSavedFormat(CurrentFormatSettings()) {
        Impostazioni = &Settings;
        TFormatSettings format = FSavedFormat;
        format.DecimalSeparator = QLatin1Char(',');
        // Changed together with the decimal sign so that the two differ: 1234.5 is written 1.234,5
        // when grouped.
        format.ThousandSeparator = QLatin1Char('.');
        SetCurrentFormatSettings(format);
    }
    // The body runs before the members are destroyed, so the global pointer has left Settings by
    // the time Settings goes.
    ~TSheetEnvironment() {
        SetCurrentFormatSettings(FSavedFormat);
        Impostazioni = FSavedSettings;
    }
    // A copy would put the globals back a second time, and its Settings would not be the ones the
    // global pointer leads to.
    TSheetEnvironment(const TSheetEnvironment&) = delete;
    TSheetEnvironment& operator=(const TSheetEnvironment&) = delete;

    // Must stay declared before Settings, which is constructed from it; members are built in the
    // order of declaration.
    TListValuta Currencies;
    TImpostazioniGenerali Settings;
    TUIScope UI;

private:
    // The settings that were current before, possibly null; they are put back and not owned.
    TImpostazioniGenerali* FSavedSettings;
    TFormatSettings FSavedFormat;
};

} // namespace sheetkit
