/*
 * Runs the network model against in-memory figures. The sheet hands out the project and the
 * drawing; the drawing owns its figures through one vector, while symbols, circles, devices and
 * ports refer to each other by plain pointers. PlaceDevice ties a device to its symbol and its
 * ports to circles in both directions, so it has to run before Circle is asked for a port's
 * figure. Removal goes from the item back to the drawing, which destroys it. Tests then read the
 * counters and recorded values, such as Redraws, ChangedCalls and LastTextLayer.
 */
#pragma once
// Small stand-ins for the schematic and the sheet, so that the network model's figure work can
// be tested without the sheet's drawing component: a drawing that owns plain figures of the
// drawing core (rectangles for symbols and texts, circles for ports and nodes, lines for
// segments), a project and a sheet that record what they were asked.

#include "CatalogoDispositivi.h"
#include "Dispositivi.h"
#include "Ellipses.h"
#include "Etichette.h"
#include "Figure.h"
#include "Lines.h"
#include "Localizzazione.h"
#include "ModelLinks.h"
#include "PuntiContatto.h"
#include "Rectangles.h"
#include "SchematicLinks.h"
#include "UIServices.h"
#include "Utils.h"

#include <QHash>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

// Declared early because the items point back to the drawing; their bodies that call into it can
// only come after the full class below.
class TFakeDrawing;

// Every fake item carries a UID like the schematic's items.
template <class TBase> class TFakeItem : public TBase, public TUIDCarrier {
public:
    using TBase::TBase;
    TFigure& Figure() { return *this; }
    int Redraws = 0;
};

// Links a port, its symbol and a cable but owns none of them; each link stays null until it is
// set.
class TFakePortFigure : public TFakeItem<TCircle>, public TPortFigure {
public:
    TSchematicItem* SchematicItem() override { return this; }
    TFakePortFigure(int32_t x, int32_t y)
        : TFakeItem<TCircle>(x, y, 10, 1, psSolid, 0, bsSolid, 0, nullptr, true, nullptr) {
        SetUID(*this, NewUID());
    }
    QString ClassName() const override { return QStringLiteral("TPCPuntoContatto"); }
    TFigure& Figure() override { return *this; }
    void Redraw() override { ++Redraws; }
    TPuntoContatto* Port() const override { return FPort; }
    void SetPort(TPuntoContatto* port) override { FPort = port; }
    TDeviceSymbol* DeviceSymbol() const override { return FSymbol; }
    void SetSymbol(TDeviceSymbol* symbol) { FSymbol = symbol; }
    TCavo* Cable() const override { return FCable; }
    void SetCable(TCavo* cable) override { FCable = cable; }
    // Judged by the joined lines alone: a circle with a cable set but no line still counts as
    // free.
    bool IsFree() const override { return JoinedLines.empty(); }
    bool IsDeviceSelected() const override { return FSymbol && FSymbol->Figure().Selected; }
    TSegmentFigure* GetJoinedSegment(int index) const override {
        if (index < 0 || index >= static_cast<int>(JoinedLines.size())) return nullptr;
        // The cast goes across to the segment interface, so a joined line that does not implement
        // it gives nullptr, just like an index out of range.
        return dynamic_cast<TSegmentFigure*>(JoinedLines[static_cast<size_t>(index)]);
    }
    TPoint Centre() const { return GetPoint(1); }

private:
    TPuntoContatto* FPort = nullptr;
    TDeviceSymbol* FSymbol = nullptr;
    TCavo* FCable = nullptr;
};

class TFakeSegment : public TFakeItem<TLine>, public TSegmentFigure {
public:
    TSchematicItem* SchematicItem() override { return this; }
    TFakeSegment(TPoint a, TPoint b)
        : TFakeItem<TLine>(a.X, a.Y, b.X, b.Y, 1, psSolid, 0, rsNone, nullptr, true, nullptr) {
        SetUID(*this, NewUID());
    }
    QString ClassName() const override { return QStringLiteral("TPCSegmento"); }
    TFigure& Figure() override { return *this; }
    void Redraw() override { ++Redraws; }
    TCavo* Cable() const override { return FCable; }
    void SetCable(TCavo* cable) override { FCable = cable; }
    // The TLine qualifier matters: an unqualified call would find this override again and recurse
    // without end. The same holds for the other end and the joins below.
    TFigure* StartFigure() const override { return TLine::StartFigure(); }
    TFigure* EndFigure() const override { return TLine::EndFigure(); }
    void JoinStartTo(TFigure* figure) override { TLine::JoinStartTo(figure); }
    void JoinEndTo(TFigure* figure) override { TLine::JoinEndTo(figure); }
    void DetachStart() override { TLine::JoinStartTo(nullptr); }
    void DetachEnd() override { TLine::JoinEndTo(nullptr); }
    // Each joined end takes point 1 of its figure, which is the centre for port and node circles.
    // An end without a figure keeps its place: with a start circle at (100, 50) and no end figure,
    // only point 1 changes.
    void UpdateFromEnds() override {
        if (TLine::StartFigure()) SetPoint(1, TLine::StartFigure()->GetPoint(1));
        if (TLine::EndFigure()) SetPoint(2, TLine::EndFigure()->GetPoint(1));
    }
    void RemoveAndFree() override;
    // Needed by RemoveAndFree, which does nothing while this is null. Make does not fill it in.
    TFakeDrawing* Owner = nullptr;

private:
    TCavo* FCable = nullptr;
};

class TFakeNode : public TFakeItem<TCircle>, public TNodeFigure {
public:
    TSchematicItem* SchematicItem() override { return this; }
    TFakeNode(int32_t x, int32_t y)
        : TFakeItem<TCircle>(x, y, 10, 1, psSolid, 0xFF0000, bsSolid, 0xFF0000, nullptr, true, nullptr) {
        SetUID(*this, NewUID());
    }
    QString ClassName() const override { return QStringLiteral("TPCNodo"); }
    TFigure& Figure() override { return *this; }
    void Redraw() override { ++Redraws; }
    TCavo* Cable() const override { return FCable; }
    void SetCable(TCavo* cable) override { FCable = cable; }
    // A node with no line or one line is an end; from two lines on it joins segments.
    bool IsCableEnd() const override { return JoinedLines.size() < 2; }
    TSegmentFigure* GetJoinedSegment(int index) const override {
        if (index < 0 || index >= static_cast<int>(JoinedLines.size())) return nullptr;
        return dynamic_cast<TSegmentFigure*>(JoinedLines[static_cast<size_t>(index)]);
    }
    void RemoveAndFree() override;
    TFakeDrawing* Owner = nullptr;

private:
    TCavo* FCable = nullptr;
};

// A text figure: a box of 10 units a character by the font's text height.
class TFakeLabelFigure : public TFakeItem<TRectangle>, public TLabelFigure {
public:
    TSchematicItem* SchematicItem() override { return this; }
    // The rectangle starts with no size at (x, y). Text and height are set before the body runs,
    // so Reshape can already stretch it from that corner.
    TFakeLabelFigure(int32_t x, int32_t y, const TFontSpec& font, const QString& text)
        : TFakeItem<TRectangle>(x, y, x, y, 1, psSolid, 0, bsClear, 0, nullptr, true, nullptr), FText(text),
          FHeight(FontSizeToTextHeight(font.Size)) {
        SetUID(*this, NewUID());
        Reshape();
    }
    QString ClassName() const override { return QStringLiteral("TPCText"); }
    TFigure& Figure() override { return *this; }
    void Redraw() override { ++Redraws; }
    TEtichetta* Label() const override { return FLabel; }
    void SetLabel(TEtichetta* label) override { FLabel = label; }
    // This and the setters after it only store their value. The box keeps its old size until
    // UpdateFrame is called.
    void SetText(const QString& text) override { FText = text; }
    void SetFontName(const QString& name) override { FontName = name; }
    void SetCharset(int charset) override { Charset = charset; }
    void SetTextHeight(int height) override { FHeight = height; }
    void SetColor(int color) override { Color = color; }
    void UpdateFrame() override {
        Reshape();
        Redraw();
    }
    void RemoveAndFree() override;
    const QString& Text() const { return FText; }
    int Height() const { return FHeight; }

    QString FontName;
    int Charset = 0;
    int Color = 0;
    TFakeDrawing* Owner = nullptr;

private:
    // Keeps the top-left corner; width and height follow text and font.
    void Reshape() {
        int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
        // The old corner must be read before the first SetPoint, since moving points changes the
        // extent.
        GetExtent(maxX, maxY, minX, minY);
        // Five characters give a width of 50; with corner (100, 200) and height 30 the points run
        // (100, 200), (150, 200), (150, 230), (100, 230). An empty text gives width 0.
        const int32_t w = 10 * static_cast<int32_t>(FText.size());
        SetPoint(1, {minX, minY});
        SetPoint(2, {minX + w, minY});
        SetPoint(3, {minX + w, minY + FHeight});
        SetPoint(4, {minX, minY + FHeight});
    }
    QString FText;
    int FHeight = 0;
    TEtichetta* FLabel = nullptr;
};

// A device symbol: a rectangle whose moves carry its port circles and, while the device lets
// it follow, its label.
class TFakeSymbol : public TFakeItem<TRectangle>, public TDeviceSymbol {
public:
    TSchematicItem* SchematicItem() override { return this; }
    TFakeSymbol(TFakeDrawing& drawing, int32_t left, int32_t top, int32_t width, int32_t height)
        : TFakeItem<TRectangle>(left, top, left + width, top + height, 1, psSolid, 0, bsClear, 0, nullptr,
                                true, nullptr),
          FDrawing(drawing) {
        SetUID(*this, NewUID());
    }
    QString ClassName() const override { return QStringLiteral("TPCDispositivo"); }
    TFigure& Figure() override { return *this; }
    void Redraw() override { ++Redraws; }
    TDispositivo* Device() const override { return FDevice; }
    void SetDevice(TDispositivo* device) override { FDevice = device; }
    void CreateContactPointFigures(TListPC& ports) override;
    void FreeContactPointFigures() override;
    void RemoveAndFree() override;
    void MoveBy(int32_t dx, int32_t dy) override {
        TRectangle::MoveBy(dx, dy);
        for (TFakePortFigure* circle : Circles)
            circle->MoveBy(dx, dy);
        // A label that is itself selected is left alone; a caller that moves every selected figure
        // would otherwise shift it twice. A device may also have no label, or a label without a
        // figure.
        if (FDevice && FDevice->LabelFollows && FDevice->DeviceLabel && FDevice->DeviceLabel->TextFigure &&
            !FDevice->DeviceLabel->TextFigure->Figure().Selected)
            FDevice->DeviceLabel->TextFigure->Figure().MoveBy(dx, dy);
    }
    TPoint TopLeft() {
        int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
        GetExtent(maxX, maxY, minX, minY);
        return {minX, minY};
    }
    TPoint Size() {
        int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
        GetExtent(maxX, maxY, minX, minY);
        return {maxX - minX, maxY - minY};
    }

    // Not owned: the drawing holds the circles, so this list must be emptied whenever they are
    // removed from it.
    std::vector<TFakePortFigure*> Circles;

private:
    TFakeDrawing& FDrawing;
    TDispositivo* FDevice = nullptr;
};

// The sheet's drawing: owns every figure; work area (0, 0) to (Width, Height).
class TFakeDrawing : public TSchematicDrawing {
public:
    int32_t Width = 2970;
    int32_t Height = 2100;
    bool ReadOnly = false;
    int SurfaceRedraws = 0;
    std::vector<std::unique_ptr<TFigure>> Figures;

    bool IsReadOnly() const override { return ReadOnly; }
    // Works in two steps: unless keepPosition is set, the top-left corner is snapped and the whole
    // figure moved by the difference; then the figure is pushed back inside the area. That second
    // shift is not snapped again.
    void KeepFigureInWorkArea(TFigure& figure, bool keepPosition) override {
        int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
        figure.GetExtent(maxX, maxY, minX, minY);
        if (!keepPosition) {
            int32_t x = minX, y = minY;
            SnapPointToGrid5(x, y);
            figure.MoveBy(x - minX, y - minY);
            // The extent is read again because the snap has just moved the figure.
            figure.GetExtent(maxX, maxY, minX, minY);
        }
        int32_t dx = 0, dy = 0;
        if (maxX > Width) dx = Width - maxX;
        // The left edge is tested with the right-hand shift included, and it wins. With Width
        // 2970, a figure from 2900 to 3000 moves by -30, but one from 0 to 3000 first gets -30 and
        // then 0, so it stays at the left edge and overhangs on the right. Height works alike.
        if (minX + dx < 0) dx = -minX;
        if (maxY > Height) dy = Height - maxY;
        if (minY + dy < 0) dy = -minY;
        if (dx || dy) figure.MoveBy(dx, dy);
    }
    TLabelFigure* CreateLabelText(int layer, int32_t x, int32_t y, const TFontSpec& font,
                                  const QString& text) override {
        auto figure = std::make_unique<TFakeLabelFigure>(x, y, font, text);
        figure->Owner = this;
        LastTextLayer = layer;
        // Taken before the move, which leaves the unique_ptr empty. The caller gets a pointer it
        // must not delete.
        TFakeLabelFigure* result = figure.get();
        Figures.push_back(std::move(figure));
        return result;
    }
    int IndexOfFigure(const TFigure* figure) const override {
        for (size_t i = 0; i < Figures.size(); ++i)
            if (Figures[i].get() == figure) return static_cast<int>(i);
        return -1;
    }
    void RedrawSurface() override { ++SurfaceRedraws; }

    // Builds a figure of any type and hands its ownership to the drawing. The returned pointer
    // stays valid as the vector grows, because only the unique_ptrs are relocated.
    template <class T, class... TArgs> T* Make(TArgs&&... args) {
        auto figure = std::make_unique<T>(std::forward<TArgs>(args)...);
        T* result = figure.get();
        Figures.push_back(std::move(figure));
        return result;
    }
    TFakeSymbol* MakeSymbol(int32_t left, int32_t top, int32_t width, int32_t height) {
        return Make<TFakeSymbol>(*this, left, top, width, height);
    }
    // Destroys the figure, so pointers to it are dead afterwards, and the indexes of later figures
    // drop by one. A figure not in the list is ignored.
    void Remove(const TFigure* figure) {
        auto it = std::find_if(Figures.begin(), Figures.end(),
                               [figure](const auto& f) { return f.get() == figure; });
        if (it != Figures.end()) Figures.erase(it);
    }
    // Compares addresses without looking into the figure, so a test can ask whether a removed one
    // is gone.
    bool Holds(const TFigure* figure) const { return IndexOfFigure(figure) >= 0; }
    int LastTextLayer = -1;
};

// Port positions are offsets from the symbol's top-left corner: with the symbol at (100, 200), a
// port at (30, 10) gets its circle at (130, 210). Circles are appended, so free the old ones
// before creating them anew.
inline void TFakeSymbol::CreateContactPointFigures(TListPC& ports) {
    const TPoint corner = TopLeft();
    for (const auto& port : ports) {
        auto* circle = FDrawing.Make<TFakePortFigure>(corner.X + port->X, corner.Y + port->Y);
        circle->SetSymbol(this);
        circle->SetPort(port.get());
        port->Figure = circle;
        Circles.push_back(circle);
    }
}

inline void TFakeSymbol::FreeContactPointFigures() {
    for (TFakePortFigure* circle : Circles) {
        // The port must stop pointing at the circle before Remove destroys it. This reads the
        // port, so the ports have to be still alive here.
        if (circle->Port()) circle->Port()->Figure = nullptr;
        circle->SetPort(nullptr);
        FDrawing.Remove(circle);
    }
    Circles.clear();
}

inline void TFakeSymbol::RemoveAndFree() {
    FreeContactPointFigures();
    // Destroys this object, so it must come last; the circles go first while the list of them
    // still exists.
    FDrawing.Remove(this);
}

// With an owner this ends the object's life, and the caller must not use the pointer again.
inline void TFakeSegment::RemoveAndFree() {
    if (Owner) Owner->Remove(this);
}
inline void TFakeNode::RemoveAndFree() {
    if (Owner) Owner->Remove(this);
}
inline void TFakeLabelFigure::RemoveAndFree() {
    if (Owner) Owner->Remove(this);
}

// The project as a device sees it; records what it was asked.
class TFakeProject : public TProjectLink {
public:
    int NextNumber = 1;
    int ChangedCalls = 0;
    QHash<QString, QString> Articles; // code -> article text
    QByteArray Symbol;

    int NextDeviceNumber() override { return NextNumber++; }
    void MarkChanged(bool modified, bool resultsInvalid) override {
        // Counts only calls with both flags set; a change that leaves the results valid is not
        // counted.
        if (modified && resultsInvalid) ++ChangedCalls;
    }
    QString FindDeviceArticle(const QString& code, const QString& libraryId) override {
        // The library id plays no part, and an unknown code gives an empty text.
        return Articles.value(code);
    }
    QByteArray FindDeviceSymbol(const QString& code, const QString& libraryId) override { return Symbol; }
    // A tap item for each code of Articles, with its article text.
    bool FindDeviceItem(const QString& code, const QString& libraryId, bool projectLibraryFirst,
                        TLibreria*& library, TDispositivoLibreria*& item) const override {
        // Both results are cleared first, so a failed search leaves no stale pointers. The library
        // stays null even when an item is found.
        library = nullptr;
        item = nullptr;
        if (!Articles.contains(code)) return false;
        // The item is built on the first search for a code and reused, so repeated searches return
        // the same pointer. Its library id and article stay those of that first search, even if
        // Articles changes later.
        std::unique_ptr<TDispositivoLibreria>& slot = FItems[code];
        if (!slot) {
            slot = std::make_unique<TDerivatoreLibreria>();
            slot->Code = code;
            slot->LibraryId = libraryId;
            slot->Article = Articles.value(code);
        }
        item = slot.get();
        return true;
    }

private:
    // Mutable because the const search fills it; it owns the items, which live as long as the
    // project.
    mutable std::map<QString, std::unique_ptr<TDispositivoLibreria>> FItems;
};

class TFakeSheet : public TSheetLink {
public:
    TFakeProject FakeProject;
    TFakeDrawing FakeDrawing;
    // Set to false to play a sheet without a drawing; FakeDrawing and its figures remain.
    bool HasDrawing = true;
    TProjectLink& Project() override { return FakeProject; }
    TSchematicDrawing* Drawing() override { return HasDrawing ? &FakeDrawing : nullptr; }
};

// Installs scripted UI services for the life of a test.
class TUIScope {
public:
    TUIScope() { SetUIServices(&UI); }
    // Runs before the UI member is destroyed, so the global pointer does not outlive it. It resets
    // to null rather than to earlier services, so scopes should not be nested.
    ~TUIScope() { SetUIServices(nullptr); }
    TScriptedUIServices UI;
    // The texts of every message box shown so far.
    QStringList Messages() const {
        QStringList texts;
        for (const TUIRequest& r : UI.Requests())
            if (r.Kind == TUIRequest::TKind::MessageBox || r.Kind == TUIRequest::TKind::ShowMessage)
                texts.append(r.Text);
        return texts;
    }
};

// Gives a device a symbol on the drawing and one circle per port (as the sheet does).
inline TFakeSymbol* PlaceDevice(TFakeDrawing& drawing, TDispositivo& device, int32_t left, int32_t top,
                                int32_t width, int32_t height) {
    TFakeSymbol* symbol = drawing.MakeSymbol(left, top, width, height);
    symbol->SetDevice(&device);
    device.SymbolFigure = symbol;
    // Comes after the device link and needs device.Points to be set, since it is dereferenced
    // here.
    symbol->CreateContactPointFigures(*device.Points);
    return symbol;
}

// The fake circle PlaceDevice gave a port.
inline TFakePortFigure* Circle(TPuntoContatto& port) {
    // Unchecked cast: valid only while the port's figure is one of these fake circles. A port
    // without a figure gives null.
    return static_cast<TFakePortFigure*>(port.Figure);
}

// A message text with the article filled in.
inline QString Message(int n, const QString& article) {
    // Takes the wording from MessageText, so a test can compare it with TUIScope's Messages
    // without repeating the text.
    return FillPlaceholders(MessageText(n), {{QStringLiteral("<ARTICOLO>"), article}});
}
