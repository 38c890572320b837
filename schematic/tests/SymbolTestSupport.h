#pragma once
// Shared by the tests of the device symbols and the sheet's texts: a sheet drawing on a fake
// sheet, symbol images whose record is a device symbol, a small tap and mixer with their
// ports, the general settings and scripted UI services for the life of a test, and a canvas
// that records what the engine draws.

#include "DispositiviPassivi.h"
#include "Etichette.h"
#include "Impostazioni.h"
#include "PCDispositivo.h"
#include "PCText.h"
#include "SheetTestSupport.h"
#include "UIServices.h"
#include "ValuteNazioni.h"

#include <QStringList>
#include <memory>
#include <vector>

// The general settings for the life of a test.
class TSettingsScope {
public:
    TSettingsScope() : Settings(Currencies) {
        FSaved = Impostazioni;
        Impostazioni = &Settings;
    }
    ~TSettingsScope() { Impostazioni = FSaved; }
    TListValuta Currencies;
    TImpostazioniGenerali Settings;

private:
    TImpostazioniGenerali* FSaved = nullptr;
};

// Scripted UI services for the life of a test.
class TUIScope {
public:
    TUIScope() { SetUIServices(&UI); }
    ~TUIScope() { SetUIServices(nullptr); }
    TScriptedUIServices UI;
    QStringList Forms() const {
        QStringList names;
        for (const TUIRequest& r : UI.Requests())
            if (r.Kind == TUIRequest::TKind::ModalForm) names.append(r.Text);
        return names;
    }
};

// A symbol image whose figure is a device symbol of two members: a box of width x height
// and, inside it, a line across; stored at (dx, dy).
inline std::unique_ptr<TMSImmagine> MakeDeviceSymbol(TPCDrawing& drawing, int32_t width, int32_t height,
                                                     int32_t dx = 0, int32_t dy = 0) {
    TPCDispositivo symbol(drawing.LayerAt(0), &drawing);
    symbol.BlockName = QStringLiteral("Symbol");
    symbol.AddFigure(std::make_unique<TRectangle>(dx, dy, dx + width, dy + height, 1, psSolid, 0, bsClear, 0,
                                                  drawing.LayerAt(0), true, &drawing));
    symbol.AddFigure(std::make_unique<TLine>(dx, dy + height / 2, dx + width, dy + height / 2, 1, psSolid, 0,
                                             rsNone, drawing.LayerAt(0), true, &drawing));
    auto image = std::make_unique<TMSImmagine>();
    symbol.SaveToStream(*image);
    image->SetPosition(0);
    image->Left = dx;
    image->Top = dy;
    image->Right = dx + width;
    image->Bottom = dy + height;
    return image;
}

// A tap of 80 x 60: input at (0, 30), outlet at (80, 30) fed by the input, a branch at
// (40, 60).
inline std::unique_ptr<TDispositivo> MakeTap(TListDispositivi* owner) {
    auto tap = std::make_unique<TDerivatore>(owner);
    tap->Code = QStringLiteral("DER-1");
    TPuntoContatto& input = tap->Points->Add(std::make_unique<TPuntoContattoIngresso>());
    input.X = 0;
    input.Y = 30;
    input.Bands->Add(40, 3000);
    auto outlet = std::make_unique<TPuntoContattoUscita>();
    outlet->X = 80;
    outlet->Y = 30;
    outlet->Partner = &input;
    outlet->Bands->Add(40, 3000);
    tap->Points->Add(std::move(outlet));
    auto branch = std::make_unique<TPuntoContattoUscitaUtente>();
    branch->X = 40;
    branch->Y = 60;
    branch->Partner = &input;
    branch->Bands->Add(40, 3000);
    tap->Points->Add(std::move(branch));
    return tap;
}

// A mixer of 80 x 60 that may be used either way: two mixer inputs on the left feeding the
// common output on the right.
inline std::unique_ptr<TDispositivo> MakeMixer(TListDispositivi* owner) {
    auto mixer = std::make_unique<TMiscelatore>(owner);
    mixer->Code = QStringLiteral("MIX-2");
    mixer->DualUse = true;
    auto output = std::make_unique<TPuntoContattoUscitaSorgente>();
    output->X = 80;
    output->Y = 30;
    output->Bands->Add(40, 3000);
    TPuntoContatto& common = mixer->Points->Add(std::move(output));
    for (int32_t y : {15, 45}) {
        auto input = std::make_unique<TPuntoContattoIngressoMiscelatore>();
        input->X = 0;
        input->Y = y;
        input->Partner = &common;
        mixer->Points->Add(std::move(input));
    }
    return mixer;
}

// The canvas of an image that records the shapes and texts the engine puts on it.
class TRecordingCanvas : public TImageCanvas {
public:
    struct TText {
        int X, Y;
        QString Text;
        TCanvasFont Font;
    };
    struct TShape {
        QString Kind;
        int Left, Top, Right, Bottom;
        TCanvasPen Pen;
        TCanvasBrush Brush;
    };
    TRecordingCanvas(int width, int height) : TImageCanvas(width, height) {}
    void TextOut(int x, int y, const QString& text) override {
        Texts.push_back(TText{x, y, text, Font()});
        TImageCanvas::TextOut(x, y, text);
    }
    void Ellipse(int left, int top, int right, int bottom) override {
        Shapes.push_back(TShape{QStringLiteral("ellipse"), left, top, right, bottom, Pen(), Brush()});
        TImageCanvas::Ellipse(left, top, right, bottom);
    }
    void Polygon(const QPolygon& points) override {
        const QRect box = points.boundingRect();
        Shapes.push_back(TShape{QStringLiteral("polygon"), box.left(), box.top(), box.right(), box.bottom(),
                                Pen(), Brush()});
        TImageCanvas::Polygon(points);
    }
    std::vector<TText> Texts;
    std::vector<TShape> Shapes;
};

// A sheet drawing on a fake sheet with the settings installed; vertical zero at the top.
class TSheetFixture {
public:
    TSheetFixture() {
        EnsureApp();
        Cad = std::make_unique<TJCad>(nullptr, nullptr, nullptr, &Sheet);
        Cad->SetVerticalZero(vzTop);
        Cad->ApplyPageSetup(plA4, poLandscape, 0, 0, 0, 0, 0, 0); // 2970 x 2100
        Cad->SetTextLayerVisible(true);
        Sheet.Cad = Cad.get();
        Sheet.ProjectObject.Articles.insert(QStringLiteral("DER-1"), QStringLiteral("Tap 1 way"));
        Sheet.ProjectObject.Articles.insert(QStringLiteral("MIX-2"), QStringLiteral("Mixer 2 ways"));
    }
    // The drawing goes before the sheet's devices: the figures let go of them.
    ~TSheetFixture() { Cad.reset(); }

    // A device of the kind made by the sheet at (x, y) with a symbol of 80 x 60.
    TDispositivo& Place(std::unique_ptr<TDispositivo> (*make)(TListDispositivi*), int32_t x, int32_t y) {
        if (!Image) Image = MakeDeviceSymbol(*Cad, 80, 60, 500, 700);
        Sheet.ProjectObject.Symbol = Image.get();
        Sheet.ProjectObject.MakeDevice = make;
        TDispositivo* device = Sheet.CreateDeviceAt(x, y);
        return *device;
    }
    static TPCDispositivo& SymbolOf(const TDispositivo& device) {
        return *dynamic_cast<TPCDispositivo*>(device.SymbolFigure);
    }
    static TPCPuntoContatto& CircleOf(const TPuntoContatto& port) {
        return *dynamic_cast<TPCPuntoContatto*>(port.Figure);
    }

    TSettingsScope Settings;
    TUIScope UI;
    TFakeSheet Sheet;
    std::unique_ptr<TJCad> Cad;
    std::unique_ptr<TMSImmagine> Image;
};
