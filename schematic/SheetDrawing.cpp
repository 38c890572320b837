#include "SheetDrawing.h"

#include "CablePath.h"
#include "FigureBlocks.h"
#include "Foglio.h"
#include "JCad.h"
#include "PCDispositivo.h"
#include "PCText.h"

#include <QFontDatabase>
#include <QGuiApplication>

std::unique_ptr<TSheetDrawing> TSheetCadFactory::CreateSheetDrawing(TFoglio& sheet, TStatusPanel* panel1,
                                                                    TStatusPanel* panel2) {
    // A sheet's drawing is hidden until its sheet becomes the current one.
    auto cad = std::make_unique<TJCad>(nullptr, panel1, panel2, &sheet, false);
    cad->SetUpAsSheetDrawing();
    return cad;
}

void TJCad::SetShown(bool shown) {
    FShown = shown;
    SetPaintDeferred(!shown);
    if (shown) PaintIfNeeded();
}

void TJCad::SetUpAsSheetDrawing() {
    // Set up in several steps: repainted once at the end, and only when shown.
    const TSetterRepaintHold hold(*this);
    SetVerticalZero(vzTop);
    SetShown(false);
    SetGridShown(false);
    SetRulerShown(false);
}

// ---- TJCad as the sheet's drawing ---------------------------------------------------------------

void TJCad::SetLayerShown(int n, bool shown) {
    if (n < 0 || n >= LayerCount()) return;
    SetLayerVisible(n, shown);
}

std::vector<TFigure*> TJCad::SelectedFigures() const {
    std::vector<TFigure*> figures;
    CollectSelectedFigures(&figures);
    return figures;
}

QByteArray TJCad::StoreLayerBlock(int n) {
    TMSBlock block;
    block.StoreLayer(false, n, *this);
    return block.Bytes();
}

std::vector<TFigure*> TJCad::LoadLayerBlock(int n, const QByteArray& bytes) {
    TMSBlock block;
    block.Bytes() = bytes;
    return block.LoadIntoDrawing(n, *this);
}

TDeviceSymbol* TJCad::PlaceSymbol(const TMSImmagine& image, int32_t x, int32_t y) {
    // A copy is read, so that the catalogue's image keeps its position. The symbol comes with
    // a new UID of its own.
    auto read = [&] {
        const std::unique_ptr<TMSImmagine> copy = image.Clone();
        return ReadSymbolFigure(*copy, slBase, *this);
    };
    std::unique_ptr<TFigure> placing;
    bool wasRead = false;
    if (FReadSymbols) {
        const auto known = FReadSymbols->find(image.Bytes());
        if (known != FReadSymbols->end()) {
            if (known->second) placing = known->second->Copy();
        } else {
            // The figure read is kept for the next placements and a copy placed; an image without
            // a figure, or whose figure has no exact copy, is read for every placement. The
            // copies share the symbol's figures until one of them is drawn or edited.
            std::unique_ptr<TFigure> first = read();
            wasRead = true;
            if (auto* group = dynamic_cast<TFigureGrp*>(first.get())) group->ShareMembers();
            std::unique_ptr<TFigure> copy = first ? first->Copy() : nullptr;
            if (copy) {
                FReadSymbols->emplace(image.Bytes(), std::move(first));
                placing = std::move(copy);
            } else {
                FReadSymbols->emplace(image.Bytes(), nullptr);
                placing = std::move(first);
            }
        }
    }
    if (!placing && !wasRead) placing = read();
    TFigure* figure = PlaceSymbolFigure(std::move(placing), slBase, *this, y, x);
    if (auto* symbol = dynamic_cast<TPCDispositivo*>(figure)) return symbol;
    if (figure) ExtractFigure(figure); // another figure: taken out again and freed
    return nullptr;
}

void TJCad::ReuseReadSymbols(bool on) {
    if (on && !FReadSymbols)
        FReadSymbols.emplace();
    else if (!on)
        FReadSymbols.reset();
}

void TJCad::BuildCablePath(const std::vector<std::unique_ptr<TParamCavo>>& elements, TCavo& cable,
                           const TSheetPortResolver& portFor) {
    ::BuildCablePath(elements, cable, *this, portFor);
}

QStringList TJCad::InstalledFontNames() const {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
    return QFontDatabase::families();
}

bool TJCad::ReplaceMissingDrawingTextFonts(const QStringList& installed, const QString& substitute) {
    bool none = true;
    for (const auto& figure : Figures()) {
        if (figure->ClassName() != QLatin1String("TPCMultiLineDraw")) continue;
        auto* text = dynamic_cast<TPCMultiLine*>(figure.get());
        if (!text || installed.contains(text->GetFontName(), Qt::CaseInsensitive)) continue;
        text->SetFontName(substitute);
        none = false;
    }
    return none;
}
