#pragma once
// Shared by the schematic tests: the GUI application the drawings paint with, figures that
// carry UIDs as the schematic's own figures do, fakes of the sheet and its project, and byte
// helpers for hand-built records.

#include "Dispositivi.h"
#include "FigureBlocks.h"
#include "Groups.h"
#include "JCad.h"
#include "Lines.h"
#include "ModelLinks.h"
#include "Rectangles.h"
#include "UID.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QHash>
#include <functional>
#include <memory>
#include <vector>

inline void EnsureApp() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "schematic_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

// A line and a rectangle that carry a UID, registered under their own class names.
class TMarkedLine : public TLine, public TUIDCarrier {
public:
    using TLine::TLine;
    QString ClassName() const override { return QStringLiteral("TMarkedLine"); }
};

class TMarkedRectangle : public TRectangle, public TUIDCarrier {
public:
    using TRectangle::TRectangle;
    QString ClassName() const override { return QStringLiteral("TMarkedRectangle"); }
};

inline void RegisterMarkedClasses() {
    FigureClasses().Add(MakeFigureClass<TMarkedLine>(QStringLiteral("TMarkedLine")));
    FigureClasses().Add(MakeFigureClass<TMarkedRectangle>(QStringLiteral("TMarkedRectangle")));
}

inline TMarkedLine* AddLine(TPCDrawing& drawing, int layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return drawing.AddFigure(std::make_unique<TMarkedLine>(x1, y1, x2, y2, 1, psSolid, 0x0000FF, rsNone,
                                                           drawing.LayerAt(layer), true, &drawing));
}

inline TMarkedRectangle* AddBox(TPCDrawing& drawing, int layer, int32_t x1, int32_t y1, int32_t x2,
                                int32_t y2) {
    return drawing.AddFigure(std::make_unique<TMarkedRectangle>(
        x1, y1, x2, y2, 1, psSolid, 0x00FF00, bsSolid, 0xFF0000, drawing.LayerAt(layer), true, &drawing));
}

// A project that records what it is told and hands out a chosen symbol and, through
// MakeDevice, the scratch devices of its insertion item.
class TFakeProject : public TProjectLink {
public:
    int NextDeviceNumber() override { return ++DeviceNumbers; }
    void MarkChanged(bool modified, bool resultsInvalid) override {
        Log.push_back(QStringLiteral("changed %1 %2").arg(int(modified)).arg(int(resultsInvalid)));
    }
    // Modified alone, the results as they were.
    void SetModified(bool flag) override { Log.push_back(QStringLiteral("modified %1").arg(int(flag))); }
    QString FindDeviceArticle(const QString& code, const QString&) override { return Articles.value(code); }
    QByteArray FindDeviceSymbol(const QString&, const QString&) override { return SymbolRecord(); }
    void NotifyWorkModeChanged() override { ++WorkModeNotices; }
    QByteArray InsertDeviceSymbol() override { return SymbolRecord(); }
    std::unique_ptr<TDispositivo> CreateInsertDevice() override {
        ++ScratchDevices;
        return MakeDevice ? MakeDevice(nullptr) : nullptr;
    }
    void BeginUndoGroup(const QString& caption, TSheetLink&) override {
        Log.push_back(QStringLiteral("begin ") + caption);
    }
    void EndUndoGroup() override { Log.push_back(QStringLiteral("end")); }
    void RecordUndo(TUndoEdit edit, TSheetLink&, TOndaObject& object) override {
        static const char* const names[] = {"DeviceInserted", "LabelInserted", "LabelMoved", "LabelChanged"};
        Log.push_back(QString::fromLatin1(names[int(edit)]) + QLatin1Char(' ') + object.ClassName());
    }

    // The record of Symbol, empty without one.
    QByteArray SymbolRecord() const {
        if (!Symbol) return {};
        TMemoryStream stream;
        Symbol->SaveToStream(stream);
        return stream.Bytes();
    }

    int WorkModeNotices = 0;
    int DeviceNumbers = 0;
    int ScratchDevices = 0;
    TMSImmagine* Symbol = nullptr;
    QHash<QString, QString> Articles;
    // A new device of the insertion item in the list (nullptr: in none); none by default.
    std::function<std::unique_ptr<TDispositivo>(TListDispositivi*)> MakeDevice;
    std::vector<QString> Log;
};

// A sheet that records the work modes it is asked for (without calling the drawing back) and
// makes devices of its project's insertion item on its drawing, as the sheet does.
class TFakeSheet : public TSheetLink {
public:
    TFakeSheet() { Devices.Sheet = this; }
    void SetWorkMode(TSheetWorkMode mode) override { RequestedModes.push_back(mode); }
    TProjectLink& Project() override { return ProjectObject; }
    TSchematicDrawing* Drawing() override { return Cad; }
    TDispositivo* CreateDeviceAt(int32_t x, int32_t y) override {
        if (!Cad || !ProjectObject.MakeDevice || !ProjectObject.Symbol) return nullptr;
        TDispositivo& device = Devices.Add(ProjectObject.MakeDevice(&Devices));
        auto* symbol = dynamic_cast<TDeviceSymbol*>(PlaceSymbolBlock(*ProjectObject.Symbol, 0, *Cad, y, x));
        if (!symbol) return &device;
        symbol->SetDevice(&device);
        device.SymbolFigure = symbol;
        symbol->CreateContactPointFigures(*device.Points);
        return &device;
    }
    void JoinPointsOfFigure(TFigure& figure) override { Joined.push_back(&figure); }

    std::vector<TSheetWorkMode> RequestedModes;
    std::vector<TFigure*> Joined;
    TFakeProject ProjectObject;
    TJCad* Cad = nullptr;
    TListDispositivi Devices;
};

// Little-endian int32 bytes, and a tag byte with its value.
inline QByteArray I32(int32_t v) {
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char((uint32_t(v) >> (8 * i)) & 0xFF));
    return b;
}

inline QByteArray Tag(uint8_t tag, const QByteArray& value = {}) {
    return QByteArray(1, char(tag)) + value;
}

inline QByteArray ZText(const char* text) {
    return QByteArray(text) + QByteArray(1, '\0');
}

// A symbol image holding a block named name with two lines: (0, 0)-(60, 0) and (0, 0)-(0, 40),
// moved by (dx, dy).
inline std::unique_ptr<TMSImmagine> MakeSymbol(TPCDrawing& drawing, const QString& name, int32_t dx,
                                               int32_t dy) {
    TBlock block(drawing.LayerAt(0), &drawing);
    block.BlockName = name;
    block.AddFigure(
        std::make_unique<TLine>(0, 0, 60, 0, 1, psSolid, 0, rsNone, drawing.LayerAt(0), true, &drawing));
    block.AddFigure(
        std::make_unique<TLine>(0, 0, 0, 40, 1, psSolid, 0, rsNone, drawing.LayerAt(0), true, &drawing));
    block.MoveBy(dx, dy);
    auto image = std::make_unique<TMSImmagine>();
    block.SaveToStream(*image);
    image->SetPosition(0);
    image->Left = dx;
    image->Top = dy;
    image->Right = dx + 60;
    image->Bottom = dy + 40;
    return image;
}
