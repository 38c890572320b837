// The functions exported to plug-ins (OndaschemaPlugin.h): each checks that it is called on
// the main thread with a drawing attached, converts its C arguments, calls one operation of
// the drawing and converts the result back. No exception crosses the C boundary: a refused
// argument returns 0, a failing operation shows its message and returns 0, and so does a value
// the drawing refuses as its command line does ("Nonvalid parameter entered").

#include "OndaschemaPlugin.h"
#include "PlugInHost.h"

#include "Canvas.h"
#include "Drawing.h"
#include "DrawingScripts.h"
#include "OndaError.h"
#include "PrintJob.h"
#include "Stream.h"
#include "UIServices.h"

#include <QCoreApplication>
#include <QImage>
#include <QStringDecoder>
#include <QThread>
#include <cstring>
#include <functional>
#include <new>
#include <span>
#include <vector>

namespace {

// The header's limit as a typed constant: pcvbPolyLine takes 1025 points and answers 0 to 1026.
constexpr int32_t MaxVbPolyLinePoints = ONDA_VB_POLYLINE_POINTS;
// The most points pcPolyLine takes from its open array.
constexpr int32_t MaxExportPolyLinePoints = 1 << 20;
// The largest stream, text or pixel buffer an export takes.
constexpr int64_t MaxExportBytes = int64_t(512) << 20;

// An argument an export refuses: nothing is done, 0 returned, nothing shown.
class EExportRefused : public EOndaError {
public:
    using EOndaError::EOndaError;
};

// Ends an export by exception, so that a converter can refuse from inside an argument list and the
// operation being called is not reached. The text serves the exception alone: RunExport drops it
// and returns 0.
[[noreturn]] void ExportRefuse(const char* function, const char* what) {
    throw EExportRefused(QStringLiteral("%1: %2").arg(QLatin1String(function), QLatin1String(what)));
}

// Without a QCoreApplication there is no main thread to compare with, so the answer is false and
// RunExport returns 0.
bool OnMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The gate in front of each export's body: the thread is tested first, because the attached
// drawing is a plain static pointer without a lock. The body runs before this returns, which is
// why the exports' lambdas may capture their arguments by reference. Its result is passed on
// unchanged, so 0 can be a real answer as well as a refusal.
int32_t RunExport(const char* function, const std::function<int32_t(TPCDrawing&)>& body) {
    if (!OnMainThread()) return 0;
    TPCDrawing* drawing = PluginDrawing();
    if (!drawing) return 0;
    // The catches go from the narrow type to the wide one. EExportRefused is itself an EOndaError,
    // so behind that catch a refused argument would show a message instead of returning 0
    // silently.
    try {
        return body(*drawing);
    } catch (const EExportRefused&) {
        return 0;
    } catch (const EOndaError& e) {
        // An error without a text still names the function, for example "pcDraw failed", so the
        // user does not get an empty message.
        UIServices().ShowMessage(
            e.Message().isEmpty() ? QStringLiteral("%1 failed").arg(QLatin1String(function)) : e.Message());
    } catch (const std::bad_alloc&) {
        UIServices().ShowMessage(QStringLiteral("%1: not enough memory").arg(QLatin1String(function)));
    } catch (const std::exception& e) {
        UIServices().ShowMessage(
            QStringLiteral("%1: %2").arg(QLatin1String(function), QString::fromLocal8Bit(e.what())));
    } catch (...) {
        // A thrown value of some other type ends here too, because the caller may be plain C code
        // that cannot catch it.
        UIServices().ShowMessage(QStringLiteral("%1 failed").arg(QLatin1String(function)));
    }
    // Reached after a message was shown; a refused argument has already returned above.
    return 0;
}

// Looks at the low byte alone: 256 (0x100) is false because its low byte is 0, while -1 is true
// because its low byte is 0xFF.
bool ExportFlag(int32_t value) {
    return (value & 0xFF) != 0;
}

// An enumeration value: its low byte, refused beyond the highest value.
int32_t ExportByte(int32_t value, int32_t highest) {
    // The mask comes before the check. With a highest value of 3, 258 (0x102) is taken as 2 and 4
    // is refused; -1 becomes 255 and is refused as well. The result is therefore never negative.
    const int32_t byte = value & 0xFF;
    if (byte > highest) ExportRefuse("enumeration", "a value out of range");
    return byte;
}

// A zero-terminated UTF-8 text; a null or malformed one is refused.
QString ExportText(const char* text) {
    // Must come before strlen, which reads through the pointer. An empty text is not refused: it
    // goes on as an empty QString.
    if (!text) ExportRefuse("text", "a null text");
    const size_t length = std::strlen(text);
    if (static_cast<int64_t>(length) > MaxExportBytes) ExportRefuse("text", "a text too long");
    // Stateless makes a sequence cut off at the end of the text an error. Without it the decoder
    // would keep the lone byte for a next call, and a text ending in 0xC3 would pass with its last
    // character missing.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(QByteArrayView(text, static_cast<qsizetype>(length)));
    if (decoder.hasError()) ExportRefuse("text", "a text that is not UTF-8");
    return decoded;
}

// Copies the caller's bytes, so the stream built on them does not depend on the plug-in's buffer.
// A size of 0 with an address gives an empty stream; a null address is refused even with size 0. A
// negative size must not get through, since QByteArray would then measure the data with strlen.
QByteArray ExportBytes(const void* data, int32_t size) {
    if (!data || size < 0) ExportRefuse("stream", "no data");
    return QByteArray(static_cast<const char*>(data), size);
}

// Copies the bytes into the buffer when they fit; the size needed either way.
int32_t ExportWrite(const QByteArray& bytes, void* buffer, int32_t capacity) {
    // The size is the result, so it has to fit an int32 before it is narrowed below.
    if (bytes.size() > INT32_MAX) ExportRefuse("stream", "a stream too large");
    // All or nothing: with 5000 bytes to give, a capacity of 4096 writes nothing and 5000 is
    // returned. A plug-in can thus ask with a null buffer first, allocate, and call again.
    if (buffer && capacity >= bytes.size())
        std::memcpy(buffer, bytes.constData(), static_cast<size_t>(bytes.size()));
    return static_cast<int32_t>(bytes.size());
}

// Writes at most capacity values; the count of values.
int32_t ExportList(const std::vector<int32_t>& values, int32_t* buffer, int32_t capacity) {
    // Unlike ExportWrite, a short buffer gets the front of the list: five values with a capacity
    // of 3 write three and return 5. The capacity is tested before the cast to size_t, where -1
    // would become a huge number.
    if (buffer && capacity > 0) {
        const size_t n = std::min(values.size(), static_cast<size_t>(capacity));
        std::copy_n(values.begin(), n, buffer);
    }
    return static_cast<int32_t>(values.size());
}

// A layer's number (0 also standing for every layer where an operation says so); one outside
// the layers, which the drawing would ignore, is refused.
int ExportLayer(const TPCDrawing& drawing, int32_t layer) {
    // The count is read at each call, so the number is judged by the layers of this moment: with
    // four layers 0 to 3 pass, 4 and -1 are refused.
    if (layer < 0 || layer >= drawing.LayerCount()) ExportRefuse("layer", "a number outside the layers");
    return layer;
}

// A page size the drawing takes; another is refused as the command line refuses a value, with
// its message.
int32_t ExportWorkSize(int32_t size) {
    if (!WorkSizeInRange(size)) throw ENonvalidParameter();
    return size;
}

// An array the drawing made; a refused one (too many copies, a copy beyond the coordinate
// range, a step of 0) shows the command line's message.
int32_t ExportArray(bool made) {
    // Turns the drawing's false into an exception, because a plain 0 would reach the plug-in
    // without the user seeing why.
    if (!made) throw ENonvalidParameter();
    return 1;
}

// Looks the handle up afresh at each call and gives a reference, so the callers need no null test
// of their own.
TFigure& ExportFigure(TPCDrawing& drawing, int32_t handle) {
    TFigure* figure = drawing.FigureByHandle(handle);
    if (!figure) ExportRefuse("figure", "an unknown handle");
    return *figure;
}

// A 32-bit ARGB pixel buffer painted in place.
QImage ExportImage(uint32_t* pixels, int32_t width, int32_t height, int32_t bytesPerLine) {
    // The sums are made in 64 bits, since width * 4 and bytesPerLine * height can both pass the
    // int32 range. A row of 100 pixels needs at least 400 bytes; more is taken as padding, and a
    // negative line length is refused by the same test. 32768 bytes by 16384 rows are exactly the
    // 512 MiB limit and pass; one more row does not.
    if (!pixels || width <= 0 || height <= 0 || bytesPerLine < int64_t(width) * 4 ||
        int64_t(bytesPerLine) * height > MaxExportBytes)
        ExportRefuse("device context", "a pixel buffer out of range");
    // This QImage constructor neither copies nor owns the pixels, so what is painted lands in the
    // plug-in's buffer, which has to stay alive as long as the image. A const pointer would select
    // the read-only constructor, and the first stroke would go into a private copy.
    return QImage(reinterpret_cast<uchar*>(pixels), width, height, bytesPerLine, QImage::Format_ARGB32);
}

// Shared by both polyline exports. "given" is the number of points in the caller's array, all of
// which are copied; "count" is the number the drawing is told to use and may not exceed it. The
// array holds x and y in turn, two int32 values a point: 10, 20, 30, 40 with given 2 is (10,20),
// (30,40).
int32_t ExportPolyLine(TPCDrawing& d, int32_t layer, const int32_t* points, int32_t given, int32_t count,
                       int32_t penWidth, int32_t penStyle, int32_t penColor, int32_t rowStyle,
                       int32_t brushStyle, int32_t brushColor, int32_t closed, int32_t select) {
    if (!points || given < 0 || given > MaxExportPolyLinePoints || count < 0 || count > given)
        ExportRefuse("polyline", "a count out of range");
    // The limit was tested before this allocation: at most 1,048,576 points, so the highest index
    // read below, 2 * i + 1, is 2,097,151 and stays well inside an int32.
    std::vector<TPoint> list(static_cast<size_t>(given));
    for (int32_t i = 0; i < given; ++i)
        list[static_cast<size_t>(i)] = TPoint{points[2 * i], points[2 * i + 1]};
    return d.PolyLine(layer, std::span<const TPoint>(list), count, penWidth, penStyle,
                      static_cast<TColor>(penColor), rowStyle, brushStyle, static_cast<TColor>(brushColor),
                      ExportFlag(closed), ExportFlag(select));
}

} // namespace

extern "C" {

// The pattern of the plain switches: RunExport hands in the attached drawing as d, and the fixed 1
// says that the call was carried out, not that something changed. Hiding a grid that is already
// hidden gives 1 too.
int32_t pcHideGrids() {
    return RunExport("pcHideGrids", [&](TPCDrawing& d) -> int32_t {
        d.SetGrids(false);
        return 1;
    });
}

int32_t pcShowGrids() {
    return RunExport("pcShowGrids", [&](TPCDrawing& d) -> int32_t {
        d.SetGrids(true);
        return 1;
    });
}

int32_t pcIsGrids() {
    // The 0 for a grid that is off is the same number as the 0 without an attached drawing; a
    // plug-in cannot tell them apart by the result.
    return RunExport("pcIsGrids", [&](TPCDrawing& d) -> int32_t { return d.Grids() ? 1 : 0; });
}

int32_t pcHideRulers() {
    return RunExport("pcHideRulers", [&](TPCDrawing& d) -> int32_t {
        d.SetRulerVisible(false);
        return 1;
    });
}

int32_t pcShowRulers() {
    return RunExport("pcShowRulers", [&](TPCDrawing& d) -> int32_t {
        d.SetRulerVisible(true);
        return 1;
    });
}

int32_t pcIsRulers() {
    return RunExport("pcIsRulers", [&](TPCDrawing& d) -> int32_t { return d.RulerVisible() ? 1 : 0; });
}

int32_t pcHidePanel() {
    return RunExport("pcHidePanel", [&](TPCDrawing& d) -> int32_t {
        d.SetPanelVisible(false);
        return 1;
    });
}

int32_t pcShowPanel() {
    return RunExport("pcShowPanel", [&](TPCDrawing& d) -> int32_t {
        d.SetPanelVisible(true);
        return 1;
    });
}

int32_t pcIsPanel() {
    return RunExport("pcIsPanel", [&](TPCDrawing& d) -> int32_t { return d.PanelVisible() ? 1 : 0; });
}

int32_t pcHideGuides() {
    return RunExport("pcHideGuides", [&](TPCDrawing& d) -> int32_t {
        d.SetGuidesVisible(false);
        return 1;
    });
}

int32_t pcShowGuides() {
    return RunExport("pcShowGuides", [&](TPCDrawing& d) -> int32_t {
        d.SetGuidesVisible(true);
        return 1;
    });
}

int32_t pcIsGuides() {
    return RunExport("pcIsGuides", [&](TPCDrawing& d) -> int32_t { return d.GuidesVisible() ? 1 : 0; });
}

int32_t pcSetScale(int32_t percent) {
    return RunExport("pcSetScale", [&](TPCDrawing& d) -> int32_t {
        // A scale the view ignores (below 1, above 3000) leaves it as it was.
        d.SetScale(percent);
        // SetScale reports nothing, so the scale is read back. Asking for 5000 while the view
        // stands at 100 leaves 100 and gives 0; asking for the scale already in force gives 1.
        return d.Scale() == percent ? 1 : 0;
    });
}

int32_t pcGetScale() {
    return RunExport("pcGetScale", [&](TPCDrawing& d) -> int32_t { return d.Scale(); });
}

int32_t pcSetBgColor(int32_t colour) {
    return RunExport("pcSetBgColor", [&](TPCDrawing& d) -> int32_t {
        // The number goes on without reordering its bytes: 255 (0x0000FF) is pure red in the
        // header's colour order, not blue.
        d.SetBackGround(static_cast<TColor>(colour));
        return 1;
    });
}

// Black is 0, so a black background gives the same number as a call that was turned away.
int32_t pcGetBgColor() {
    return RunExport("pcGetBgColor",
                     [&](TPCDrawing& d) -> int32_t { return static_cast<int32_t>(d.BackGround()); });
}

int32_t pcSetGridColor(int32_t colour) {
    return RunExport("pcSetGridColor", [&](TPCDrawing& d) -> int32_t {
        d.SetGridColor(static_cast<TColor>(colour));
        return 1;
    });
}

int32_t pcGetGridColor() {
    return RunExport("pcGetGridColor",
                     [&](TPCDrawing& d) -> int32_t { return static_cast<int32_t>(d.GridColor()); });
}

int32_t pcGetGridStep() {
    return RunExport("pcGetGridStep", [&](TPCDrawing& d) -> int32_t { return d.GridStep(); });
}

int32_t pcSetGridStep(int32_t step) {
    return RunExport("pcSetGridStep", [&](TPCDrawing& d) -> int32_t {
        // The 1 does not say which step is now in force; pcGetGridStep reads that back.
        d.SetGridStep(step);
        return 1;
    });
}

int32_t pcGetWWidth() {
    return RunExport("pcGetWWidth", [&](TPCDrawing& d) -> int32_t { return d.WorkWidth(); });
}

int32_t pcSetWWidth(int32_t width) {
    return RunExport("pcSetWWidth", [&](TPCDrawing& d) -> int32_t {
        // ExportWorkSize throws before SetWorkWidth is reached, so a refused width leaves the page
        // as it was.
        d.SetWorkWidth(ExportWorkSize(width));
        return 1;
    });
}

int32_t pcGetWHeight() {
    return RunExport("pcGetWHeight", [&](TPCDrawing& d) -> int32_t { return d.WorkHeight(); });
}

int32_t pcSetWHeight(int32_t height) {
    return RunExport("pcSetWHeight", [&](TPCDrawing& d) -> int32_t {
        // As with the width, a height of 0 ends in the message and the result 0, and the setter is
        // not called.
        d.SetWorkHeight(ExportWorkSize(height));
        return 1;
    });
}

int32_t pcGetActiveLayer() {
    return RunExport("pcGetActiveLayer", [&](TPCDrawing& d) -> int32_t { return d.ActiveLayer(); });
}

int32_t pcSetActiveLayer(int32_t layer) {
    return RunExport("pcSetActiveLayer", [&](TPCDrawing& d) -> int32_t {
        // A number outside the layers is told ("Invalid Layer Number") and changes nothing.
        d.SetActiveLayer(layer);
        // Read back as in pcSetScale: with four layers, asking for 9 while 2 is active gives 0 and
        // keeps 2. The number is deliberately not sent through ExportLayer, whose silent refusal
        // would keep the drawing from telling the user.
        return d.ActiveLayer() == layer ? 1 : 0;
    });
}

int32_t pcSetPageLayout(int32_t layout) {
    return RunExport("pcSetPageLayout", [&](TPCDrawing& d) -> int32_t {
        // The check against plCustom comes before the cast, so no TPageLayout beyond it can be
        // made from a plug-in's number.
        d.SetPageLayout(static_cast<TPageLayout>(ExportByte(layout, plCustom)));
        return 1;
    });
}

int32_t pcGetPageLayout() {
    return RunExport("pcGetPageLayout",
                     [&](TPCDrawing& d) -> int32_t { return static_cast<int32_t>(d.PageLayout()); });
}

int32_t pcSetPageOrient(int32_t orientation) {
    return RunExport("pcSetPageOrient", [&](TPCDrawing& d) -> int32_t {
        // A flag, not an enumeration byte, so no value is refused: 1, 2 and 255 all mean portrait
        // and 0 means landscape. pcGetPageOrient returns the enumeration's own number instead.
        d.SetPageOrient(ExportFlag(orientation) ? poPortrait : poLandscape);
        return 1;
    });
}

int32_t pcGetPageOrient() {
    return RunExport("pcGetPageOrient",
                     [&](TPCDrawing& d) -> int32_t { return static_cast<int32_t>(d.PageOrient()); });
}

int32_t pcSetGuideTrace(int32_t trace) {
    return RunExport("pcSetGuideTrace", [&](TPCDrawing& d) -> int32_t {
        // Judged by the low byte like the page layout: 256 counts as 0, and anything above gtSixty
        // is refused without a message.
        d.SetGuideTrace(static_cast<TGuideTraces>(ExportByte(trace, gtSixty)));
        return 1;
    });
}

int32_t pcGetGuideTrace() {
    return RunExport("pcGetGuideTrace",
                     [&](TPCDrawing& d) -> int32_t { return static_cast<int32_t>(d.GuideTrace()); });
}

int32_t pcSelectAll(int32_t layer) {
    return RunExport("pcSelectAll", [&](TPCDrawing& d) -> int32_t {
        // An unknown number is refused here because the drawing would ignore it and the plug-in
        // would still be told 1.
        d.SelectAll(ExportLayer(d, layer));
        return 1;
    });
}

int32_t pcDeSelectAll(int32_t layer) {
    return RunExport("pcDeSelectAll", [&](TPCDrawing& d) -> int32_t {
        d.DeSelectAll(ExportLayer(d, layer));
        return 1;
    });
}

int32_t pcNewLayer(const char* name) {
    // The name is converted inside the lambda on purpose: ExportText refuses by throwing, and only
    // in here does RunExport catch it. Converted before the RunExport call, the exception would
    // leave the C function.
    return RunExport("pcNewLayer", [&](TPCDrawing& d) -> int32_t { return d.NewLayer(ExportText(name)); });
}

int32_t pcDeleteLayer(const char* name) {
    return RunExport("pcDeleteLayer",
                     [&](TPCDrawing& d) -> int32_t { return d.DeleteLayer(ExportText(name)) ? 1 : 0; });
}

int32_t pcDeleteLayerWithNbr(int32_t layer) {
    // No ExportLayer here, since DeleteLayerWithNbr answers for itself whether a layer went; its
    // false becomes the 0.
    return RunExport("pcDeleteLayerWithNbr",
                     [&](TPCDrawing& d) -> int32_t { return d.DeleteLayerWithNbr(layer) ? 1 : 0; });
}

int32_t pcDeleteAllUserLayers() {
    return RunExport("pcDeleteAllUserLayers", [&](TPCDrawing& d) -> int32_t {
        d.DeleteAllUserLayers();
        return 1;
    });
}

int32_t pcShowLayer(int32_t layer) {
    return RunExport("pcShowLayer", [&](TPCDrawing& d) -> int32_t {
        d.ShowLayer(ExportLayer(d, layer));
        return 1;
    });
}

int32_t pcHideLayer(int32_t layer) {
    return RunExport("pcHideLayer", [&](TPCDrawing& d) -> int32_t {
        d.HideLayer(ExportLayer(d, layer));
        return 1;
    });
}

int32_t pcShowAllLayers() {
    return RunExport("pcShowAllLayers", [&](TPCDrawing& d) -> int32_t {
        d.ShowAllLayers();
        return 1;
    });
}

int32_t pcHideAllLayers() {
    return RunExport("pcHideAllLayers", [&](TPCDrawing& d) -> int32_t {
        d.HideAllLayers();
        return 1;
    });
}

int32_t pcExHideLayer(int32_t layer) {
    return RunExport("pcExHideLayer", [&](TPCDrawing& d) -> int32_t {
        d.ExHideLayer(ExportLayer(d, layer));
        return 1;
    });
}

int32_t pcFlueLayer(int32_t layer) {
    return RunExport("pcFlueLayer", [&](TPCDrawing& d) -> int32_t {
        // A hidden layer stays hidden.
        d.FlueLayer(ExportLayer(d, layer));
        // The index relies on the ExportLayer check just above. The result is the state reached,
        // not a change: a layer that was flue before gives 1, a hidden one 0.
        return d.Layers()[size_t(layer)]->ViewState == vsFlue ? 1 : 0;
    });
}

int32_t pcExFlueLayer(int32_t layer) {
    return RunExport("pcExFlueLayer", [&](TPCDrawing& d) -> int32_t {
        d.ExFlueLayer(ExportLayer(d, layer));
        return 1;
    });
}

int32_t pcMergeAllLayers() {
    return RunExport("pcMergeAllLayers", [&](TPCDrawing& d) -> int32_t {
        d.MergeAllLayers();
        return 1;
    });
}

int32_t pcMergeVisibleLayers() {
    return RunExport("pcMergeVisibleLayers", [&](TPCDrawing& d) -> int32_t {
        d.MergeVisibleLayers();
        return 1;
    });
}

int32_t pcRefresh() {
    return RunExport("pcRefresh", [&](TPCDrawing& d) -> int32_t {
        d.Refresh();
        return 1;
    });
}

int32_t pcRefreshSelection() {
    return RunExport("pcRefreshSelection", [&](TPCDrawing& d) -> int32_t {
        d.RefreshSelection();
        return 1;
    });
}

int32_t pcDraw() {
    return RunExport("pcDraw", [&](TPCDrawing& d) -> int32_t {
        d.Draw();
        return 1;
    });
}

int32_t pcDrawToDC(uint32_t* pixels, int32_t width, int32_t height, int32_t bytesPerLine, int32_t offsetX,
                   int32_t offsetY, int32_t scale) {
    return RunExport("pcDrawToDC", [&](TPCDrawing& d) -> int32_t {
        // Throws for a bad buffer before anything is painted. The image is declared ahead of the
        // canvas made on it, so the canvas is destroyed first, while the image still exists.
        QImage image = ExportImage(pixels, width, height, bytesPerLine);
        TQtCanvas canvas(image);
        d.DrawToDC(canvas, offsetX, offsetY, scale);
        return 1;
    });
}

int32_t pcStretchToDC(uint32_t* pixels, int32_t width, int32_t height, int32_t bytesPerLine, int32_t left,
                      int32_t top, int32_t right, int32_t bottom) {
    return RunExport("pcStretchToDC", [&](TPCDrawing& d) -> int32_t {
        // The buffer passes the same checks as in pcDrawToDC. The last two numbers are the right
        // and bottom edges of the target, not a width and a height.
        QImage image = ExportImage(pixels, width, height, bytesPerLine);
        TQtCanvas canvas(image);
        d.StretchToDC(canvas, left, top, right, bottom);
        return 1;
    });
}

// The drawing's undo and redo replay nothing: the calls say that nothing was undone or redone.
int32_t pcUndo() {
    return RunExport("pcUndo", [&](TPCDrawing& d) -> int32_t {
        d.Undo();
        // A fixed answer, not the sign of a failure; the same holds for pcRedo.
        return 0;
    });
}

int32_t pcRedo() {
    return RunExport("pcRedo", [&](TPCDrawing& d) -> int32_t {
        d.Redo();
        return 0;
    });
}

int32_t pcGroupSelection() {
    // What GroupSelection returns goes out as it is, where most other calls on the selection
    // answer a plain 1.
    return RunExport("pcGroupSelection", [&](TPCDrawing& d) -> int32_t { return d.GroupSelection(); });
}

int32_t pcUnGroupSelection() {
    return RunExport("pcUnGroupSelection", [&](TPCDrawing& d) -> int32_t {
        d.UnGroupSelection();
        return 1;
    });
}

int32_t pcDrawFigures() {
    return RunExport("pcDrawFigures", [&](TPCDrawing& d) -> int32_t {
        d.DrawFigures();
        return 1;
    });
}

int32_t pcDrawSelectionPoints() {
    return RunExport("pcDrawSelectionPoints", [&](TPCDrawing& d) -> int32_t {
        d.DrawSelectionPoints();
        return 1;
    });
}

int32_t pcDrawFigureGuides() {
    return RunExport("pcDrawFigureGuides", [&](TPCDrawing& d) -> int32_t {
        d.DrawFigureGuides();
        return 1;
    });
}

int32_t pcOrderSelection(int32_t order) {
    return RunExport("pcOrderSelection", [&](TPCDrawing& d) -> int32_t {
        // The cast keeps the low byte as ExportByte does but refuses nothing: 257 arrives at the
        // drawing as 1.
        d.OrderSelection(static_cast<uint8_t>(order));
        return 1;
    });
}

int32_t pcRemoveSelection() {
    return RunExport("pcRemoveSelection", [&](TPCDrawing& d) -> int32_t {
        d.RemoveSelection();
        return 1;
    });
}

int32_t pcRotateSelection(int32_t angle, int32_t x, int32_t y) {
    return RunExport("pcRotateSelection", [&](TPCDrawing& d) -> int32_t {
        d.RotateSelection(angle, TPoint{x, y});
        return 1;
    });
}

int32_t pcMirrorSelection(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t copy) {
    return RunExport("pcMirrorSelection", [&](TPCDrawing& d) -> int32_t {
        d.MirrorSelection(TPoint{x1, y1}, TPoint{x2, y2}, ExportFlag(copy));
        return 1;
    });
}

int32_t pcInvertArcsOfSelection() {
    return RunExport("pcInvertArcsOfSelection", [&](TPCDrawing& d) -> int32_t {
        d.InvertArcsOfSelection();
        return 1;
    });
}

int32_t pcArrangeArcStyleOfSelection(int32_t style) {
    return RunExport("pcArrangeArcStyleOfSelection", [&](TPCDrawing& d) -> int32_t {
        d.ArrangeArcStyleOfSelection(style);
        return 1;
    });
}

int32_t pcConvertToBezier() {
    return RunExport("pcConvertToBezier", [&](TPCDrawing& d) -> int32_t {
        d.ConvertToBezier();
        return 1;
    });
}

int32_t pcConvertToPolyline() {
    return RunExport("pcConvertToPolyline", [&](TPCDrawing& d) -> int32_t {
        d.ConvertToPolyline();
        return 1;
    });
}

int32_t pcFlipImagesOfSelection(int32_t direction) {
    return RunExport("pcFlipImagesOfSelection", [&](TPCDrawing& d) -> int32_t {
        d.FlipImagesOfSelection(direction);
        return 1;
    });
}

int32_t pcSetTransparentOfSelection(int32_t flag) {
    return RunExport("pcSetTransparentOfSelection", [&](TPCDrawing& d) -> int32_t {
        d.SetTransparentOfSelection(ExportFlag(flag));
        return 1;
    });
}

int32_t pcScaleSelection(int32_t percentX, int32_t percentY, int32_t x, int32_t y) {
    return RunExport("pcScaleSelection", [&](TPCDrawing& d) -> int32_t {
        d.ScaleSelection(percentX, percentY, TPoint{x, y});
        return 1;
    });
}

int32_t pcModifySelection(int32_t kind, int32_t value) {
    return RunExport("pcModifySelection", [&](TPCDrawing& d) -> int32_t {
        // The 1 says that the call was made, not that the drawing knew the kind.
        d.ModifySelection(kind, value);
        return 1;
    });
}

int32_t pcGetSelectionBounds(int32_t* maxX, int32_t* maxY, int32_t* minX, int32_t* minY) {
    return RunExport("pcGetSelectionBounds", [&](TPCDrawing& d) -> int32_t {
        // The drawing writes through references, so each address is tested before any is
        // dereferenced; one null leaves all four values untouched.
        if (!maxX || !maxY || !minX || !minY) ExportRefuse("pcGetSelectionBounds", "a null address");
        // The maxima come first, both here and in the exported signature. All four are int
        // pointers, so a swapped pair would compile and give wrong bounds.
        d.GetSelectionBounds(*maxX, *maxY, *minX, *minY);
        return 1;
    });
}

int32_t pcAlignSelection(int32_t horizontal, int32_t vertical) {
    return RunExport("pcAlignSelection", [&](TPCDrawing& d) -> int32_t {
        // Both numbers are cut to their low byte and not checked further: 256 counts as 0.
        d.AlignSelection(static_cast<uint8_t>(horizontal), static_cast<uint8_t>(vertical));
        return 1;
    });
}

int32_t pcReselect() {
    return RunExport("pcReselect", [&](TPCDrawing& d) -> int32_t {
        d.Reselect();
        return 1;
    });
}

int32_t pcGetSelectionCount() {
    return RunExport("pcGetSelectionCount",
                     [&](TPCDrawing& d) -> int32_t { return static_cast<int32_t>(d.Selection().size()); });
}

int32_t pcCollectSelectedFigures(int32_t* buffer, int32_t capacity) {
    return RunExport("pcCollectSelectedFigures", [&](TPCDrawing& d) -> int32_t {
        // The drawing fills a list of pointers, but plug-ins get handles: a handle is looked up
        // again by ExportFigure at each use, while a pointer kept by a plug-in could outlive its
        // figure.
        std::vector<TFigure*> list;
        d.CollectSelectedFigures(&list);
        std::vector<int32_t> handles;
        for (TFigure* f : list)
            handles.push_back(f->Handle());
        // A null buffer or a capacity of 0 gives just the count, so a plug-in can size its buffer
        // with a first call.
        return ExportList(handles, buffer, capacity);
    });
}

int32_t pcCheckByPoint(int32_t layer, int32_t x, int32_t y) {
    return RunExport("pcCheckByPoint", [&](TPCDrawing& d) -> int32_t {
        TFigure* figure = d.CheckByPoint(layer, x, y);
        // No figure at the point gives 0, the same number as a refused call.
        return figure ? figure->Handle() : 0;
    });
}

int32_t pcSelectByPoint(int32_t layer, int32_t x, int32_t y, int32_t add) {
    return RunExport("pcSelectByPoint", [&](TPCDrawing& d) -> int32_t {
        return d.SelectByPoint(layer, x, y, ExportFlag(add)) ? 1 : 0;
    });
}

int32_t pcSelectWithInArea(int32_t layer, int32_t left, int32_t top, int32_t right, int32_t bottom,
                           int32_t add) {
    return RunExport("pcSelectWithInArea", [&](TPCDrawing& d) -> int32_t {
        // The edges go in as left, top, right, bottom, whereas pcGetSelectionBounds gives the
        // maxima first; bounds read there have to be reordered before they are used here.
        return d.SelectWithInArea(layer, TRect{left, top, right, bottom}, ExportFlag(add)) ? 1 : 0;
    });
}

int32_t pcMoveSelection(int32_t dx, int32_t dy) {
    return RunExport("pcMoveSelection", [&](TPCDrawing& d) -> int32_t {
        // The call returns nothing, so a move beyond the coordinate range reaches the plug-in as
        // an exception that RunExport turns into 0; the return below is then not reached.
        d.MoveSelectionInRange(dx, dy);
        return 1;
    });
}

int32_t pcDuplicateSelection(int32_t dx, int32_t dy) {
    return RunExport("pcDuplicateSelection", [&](TPCDrawing& d) -> int32_t {
        // Refuses in the same way as the move: the 1 is returned only when the copy was made
        // within the range.
        d.DuplicateSelectionInRange(dx, dy);
        return 1;
    });
}

int32_t pcArrayRectSelection(int32_t dx, int32_t dy, int32_t columns, int32_t rows) {
    return RunExport("pcArrayRectSelection", [&](TPCDrawing& d) -> int32_t {
        // Here the refusal comes back as false instead of an exception, and ExportArray turns it
        // into one so that both kinds end in the same message.
        return ExportArray(d.ArrayRectSelection(dx, dy, columns, rows));
    });
}

int32_t pcArrayPolarSelection(int32_t x, int32_t y, int32_t angleStep) {
    return RunExport("pcArrayPolarSelection", [&](TPCDrawing& d) -> int32_t {
        return ExportArray(d.ArrayPolarSelection(TPoint{x, y}, angleStep));
    });
}

int32_t pcMakeSelectionBlock(const char* name) {
    return RunExport("pcMakeSelectionBlock", [&](TPCDrawing& d) -> int32_t {
        return d.MakeSelectionBlock(ExportText(name)) ? 1 : 0;
    });
}

int32_t pcBoundLineToFigures(int32_t line, int32_t startFigure, int32_t endFigure) {
    return RunExport("pcBoundLineToFigures", [&](TPCDrawing& d) -> int32_t {
        // All three handles are resolved before the drawing is called, so a single unknown one
        // leaves the binding as it was, whichever is looked up first. There is no way to say "no
        // figure" for one end.
        d.BoundLineToFigures(&ExportFigure(d, line), &ExportFigure(d, startFigure),
                             &ExportFigure(d, endFigure));
        return 1;
    });
}

int32_t pcBoundLinePoint(int32_t figure, int32_t end, int32_t x, int32_t y) {
    return RunExport("pcBoundLinePoint", [&](TPCDrawing& d) -> int32_t {
        d.BoundLinePoint(&ExportFigure(d, figure), end, TPoint{x, y});
        return 1;
    });
}

int32_t pcUnBoundLine() {
    return RunExport("pcUnBoundLine", [&](TPCDrawing& d) -> int32_t {
        d.UnBoundLine();
        return 1;
    });
}

int32_t pcMakeSelectedLinesPolyline() {
    return RunExport("pcMakeSelectedLinesPolyline",
                     [&](TPCDrawing& d) -> int32_t { return d.MakeSelectedLinesPolyline(); });
}

int32_t pcClipSelBitmapToSelFigure() {
    return RunExport("pcClipSelBitmapToSelFigure",
                     [&](TPCDrawing& d) -> int32_t { return d.ClipSelBitmapToSelFigure() ? 1 : 0; });
}

int32_t pcSaveToFile(int32_t ignored, const char* fileName, int32_t ignoredToo) {
    return RunExport("pcSaveToFile", [&](TPCDrawing& d) -> int32_t {
        // The first and the last parameter are not read. They have to stay in the signature,
        // because plug-ins already built pass them and fileName would otherwise arrive in the
        // wrong place.
        d.SaveToFile(ExportText(fileName));
        return 1;
    });
}

int32_t pcLoadFromFile(const char* fileName, int32_t ignored) {
    return RunExport("pcLoadFromFile", [&](TPCDrawing& d) -> int32_t {
        // "ignored" is not read and any value will do; it only keeps its place in the signature.
        d.LoadFromFile(ExportText(fileName));
        return 1;
    });
}

int32_t pcLoadFromStream(const void* data, int32_t size) {
    return RunExport("pcLoadFromStream", [&](TPCDrawing& d) -> int32_t {
        // The stream works on the copy made by ExportBytes, so the plug-in's buffer is only read,
        // and only during this call.
        TMemoryStream stream(ExportBytes(data, size));
        d.LoadFromStream(stream);
        // Runs only after a load that went through: a failing one throws past it, and the plug-in
        // gets 0 without a refresh.
        d.Refresh();
        return 1;
    });
}

int32_t pcSaveToStream(void* buffer, int32_t capacity) {
    return RunExport("pcSaveToStream", [&](TPCDrawing& d) -> int32_t {
        TMemoryStream stream;
        // The drawing is written out in full at each call, also when only the size is wanted. If
        // it changes between the asking call and the writing one the size can differ, so the
        // second result has to be compared with the capacity as well.
        d.SaveToStream(stream);
        return ExportWrite(stream.Bytes(), buffer, capacity);
    });
}

int32_t pcInsertBlockwithFileName(int32_t layer, const char* fileName, int32_t x, int32_t y) {
    return RunExport("pcInsertBlockwithFileName", [&](TPCDrawing& d) -> int32_t {
        TFigure* figure = d.InsertBlockwithFileName(layer, ExportText(fileName), x, y);
        // A null figure becomes 0; otherwise the plug-in gets the new block's handle, which the
        // calls taking a figure accept.
        return figure ? figure->Handle() : 0;
    });
}

int32_t pcInsertBlockFromStream(int32_t layer, const void* data, int32_t size, int32_t x, int32_t y) {
    return RunExport("pcInsertBlockFromStream", [&](TPCDrawing& d) -> int32_t {
        TMemoryStream stream(ExportBytes(data, size));
        // Reads from the copied bytes as pcLoadFromStream does, but adds a figure at x, y and
        // gives its handle instead of a plain 1.
        TFigure* figure = d.InsertBlockFromStream(layer, stream, x, y);
        return figure ? figure->Handle() : 0;
    });
}

int32_t pcExportAsWmf(const char* fileName) {
    return RunExport("pcExportAsWmf", [&](TPCDrawing& d) -> int32_t {
        // The operation has no result, so a failure can reach the plug-in only as an exception,
        // which RunExport shows and answers with 0.
        d.ExportAsWmf(ExportText(fileName));
        return 1;
    });
}

int32_t pcSaveAsBitmap(const char* fileName) {
    return RunExport("pcSaveAsBitmap", [&](TPCDrawing& d) -> int32_t {
        d.SaveAsBitmap(ExportText(fileName));
        return 1;
    });
}

int32_t pcPrintDrawing(const char* title) {
    return RunExport("pcPrintDrawing", [&](TPCDrawing& d) -> int32_t {
        // The title is converted before a job is made, so a malformed one is refused silently and
        // starts no print job. Without a job factory the next line throws, and that message is
        // shown.
        const QString text = ExportText(title);
        std::unique_ptr<TPrintJob> job = MakeScriptPrintJob();
        d.PrintDrawing(*job, text);
        return 1;
    });
}

int32_t pcPrintByTiling(const char* title, int32_t tileWidth, int32_t tileHeight) {
    return RunExport("pcPrintByTiling", [&](TPCDrawing& d) -> int32_t {
        const QString text = ExportText(title);
        // The job belongs to this lambda and is freed when it ends, also when printing throws.
        std::unique_ptr<TPrintJob> job = MakeScriptPrintJob();
        d.PrintByTiling(*job, text, tileWidth, tileHeight);
        return 1;
    });
}

int32_t pcImportDXF(const char* fileName, int32_t oneLayerPerDxfLayer, int32_t pointsAsVertices) {
    return RunExport("pcImportDXF", [&](TPCDrawing& d) -> int32_t {
        // A false from the import gives 0 without a message from RunExport, which shows one only
        // for exceptions.
        return d.ImportDXF(ExportText(fileName), ExportFlag(oneLayerPerDxfLayer),
                           ExportFlag(pointsAsVertices))
                   ? 1
                   : 0;
    });
}

int32_t pcClear(int32_t layer) {
    return RunExport("pcClear", [&](TPCDrawing& d) -> int32_t {
        // The number is checked before anything is cleared, so a wrong layer costs no figures and
        // gives 0.
        d.Clear(ExportLayer(d, layer));
        return 1;
    });
}

int32_t pcCopyToClipBoard() {
    return RunExport("pcCopyToClipBoard", [&](TPCDrawing& d) -> int32_t {
        d.CopyToClipBoard();
        return 1;
    });
}

int32_t pcCutToClipBoard() {
    return RunExport("pcCutToClipBoard", [&](TPCDrawing& d) -> int32_t {
        d.CutToClipBoard();
        return 1;
    });
}

int32_t pcPasteFromClipBoard(int32_t value) {
    return RunExport("pcPasteFromClipBoard", [&](TPCDrawing& d) -> int32_t {
        // "value" is not read; it stands in the signature for the callers that pass it.
        d.PasteFromClipBoard();
        return 1;
    });
}

int32_t pcGetLayerNbr(const char* name) {
    // 0 is a valid layer number, so a result of 0 may be the first layer or a refused name.
    return RunExport("pcGetLayerNbr",
                     [&](TPCDrawing& d) -> int32_t { return d.GetLayerNbr(ExportText(name)); });
}

int32_t pcFindFigureByName(const char* name) {
    return RunExport("pcFindFigureByName", [&](TPCDrawing& d) -> int32_t {
        TFigure* figure = d.FindFigureByName(ExportText(name));
        return figure ? figure->Handle() : 0;
    });
}

int32_t pcLine(int32_t layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth,
               int32_t penStyle, int32_t penColor, int32_t rowStyle, int32_t select) {
    return RunExport("pcLine", [&](TPCDrawing& d) -> int32_t {
        // The layer and the coordinates are not checked here; judging them is left to the drawing,
        // as in the other figure makers. Nearly all of these parameters are plain integers, so the
        // compiler does not notice two that are swapped: keep the order of the drawing's own
        // method.
        return d.Line(layer, x1, y1, x2, y2, penWidth, penStyle, static_cast<TColor>(penColor), rowStyle,
                      ExportFlag(select));
    });
}

int32_t pcVertex(int32_t layer, int32_t x, int32_t y, int32_t select) {
    return RunExport("pcVertex",
                     [&](TPCDrawing& d) -> int32_t { return d.Vertex(layer, x, y, ExportFlag(select)); });
}

int32_t pcPolyLine(int32_t layer, const int32_t* points, int32_t high, int32_t count, int32_t penWidth,
                   int32_t penStyle, int32_t penColor, int32_t rowStyle, int32_t brushStyle,
                   int32_t brushColor, int32_t closed, int32_t select) {
    return RunExport("pcPolyLine", [&](TPCDrawing& d) -> int32_t {
        // "high" is the index of the last point, not a count: 3 stands for four points and -1 for
        // an empty array. With high 3 and count 3 all four points are copied and the drawing is
        // told to use three; count 5 is refused.
        return ExportPolyLine(d, layer, points, high + 1, count, penWidth, penStyle, penColor, rowStyle,
                              brushStyle, brushColor, closed, select);
    });
}

int32_t pcvbPolyLine(int32_t layer, const int32_t* points, int32_t count, int32_t penWidth, int32_t penStyle,
                     int32_t penColor, int32_t rowStyle, int32_t brushStyle, int32_t brushColor,
                     int32_t closed, int32_t select) {
    return RunExport("pcvbPolyLine", [&](TPCDrawing& d) -> int32_t {
        // Tested before ExportPolyLine, whose own limit of 1,048,576 points would let 1026
        // through. A negative count passes this line and is refused there.
        if (count > MaxVbPolyLinePoints) return 0;
        // The one count stands for both numbers here, so the whole array is used and must hold 2 *
        // count values.
        return ExportPolyLine(d, layer, points, count, count, penWidth, penStyle, penColor, rowStyle,
                              brushStyle, brushColor, closed, select);
    });
}

int32_t pcEllipse(int32_t layer, int32_t x, int32_t y, int32_t radiusX, int32_t radiusY, int32_t angle,
                  int32_t penWidth, int32_t penStyle, int32_t penColor, int32_t brushStyle,
                  int32_t brushColor, int32_t select) {
    return RunExport("pcEllipse", [&](TPCDrawing& d) -> int32_t {
        // The angle sits between the radii and the pen values, which pcCircle does not have;
        // copying an argument list from one to the other shifts everything behind it.
        return d.Ellipse(layer, x, y, radiusX, radiusY, angle, penWidth, penStyle,
                         static_cast<TColor>(penColor), brushStyle, static_cast<TColor>(brushColor),
                         ExportFlag(select));
    });
}

int32_t pcCircle(int32_t layer, int32_t x, int32_t y, int32_t radius, int32_t penWidth, int32_t penStyle,
                 int32_t penColor, int32_t brushStyle, int32_t brushColor, int32_t select) {
    return RunExport("pcCircle", [&](TPCDrawing& d) -> int32_t {
        // A negative radius is refused by the drawing and not by a converter here, which is why
        // the user sees a message instead of a silent 0.
        return d.Circle(layer, x, y, radius, penWidth, penStyle, static_cast<TColor>(penColor), brushStyle,
                        static_cast<TColor>(brushColor), ExportFlag(select));
    });
}

int32_t pcArc(int32_t layer, int32_t x, int32_t y, int32_t radius, int32_t startAngle, int32_t endAngle,
              int32_t penWidth, int32_t penStyle, int32_t penColor, int32_t brushStyle, int32_t brushColor,
              int32_t arcStyle, int32_t select) {
    return RunExport("pcArc", [&](TPCDrawing& d) -> int32_t {
        // arcStyle comes after the brush values although it belongs to the shape; the two angles
        // stand directly behind the radius.
        return d.Arc(layer, x, y, radius, startAngle, endAngle, penWidth, penStyle,
                     static_cast<TColor>(penColor), brushStyle, static_cast<TColor>(brushColor), arcStyle,
                     ExportFlag(select));
    });
}

int32_t pcRectangle(int32_t layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t penWidth,
                    int32_t penStyle, int32_t penColor, int32_t brushStyle, int32_t brushColor,
                    int32_t select) {
    return RunExport("pcRectangle", [&](TPCDrawing& d) -> int32_t {
        // The two corners go on in the order given; they are not sorted here.
        return d.Rectangle(layer, x1, y1, x2, y2, penWidth, penStyle, static_cast<TColor>(penColor),
                           brushStyle, static_cast<TColor>(brushColor), ExportFlag(select));
    });
}

int32_t pcInsertBitmap(int32_t layer, int32_t x, int32_t y, const char* fileName, int32_t transparent,
                       int32_t select) {
    return RunExport("pcInsertBitmap", [&](TPCDrawing& d) -> int32_t {
        // A null or malformed file name is refused while the arguments are built, so InsertBitmap
        // is not called and no file is opened.
        return d.InsertBitmap(layer, x, y, ExportText(fileName), ExportFlag(transparent), ExportFlag(select));
    });
}

int32_t pcInsertWMF(int32_t layer, int32_t x, int32_t y, const char* fileName, int32_t select) {
    return RunExport("pcInsertWMF", [&](TPCDrawing& d) -> int32_t {
        return d.InsertWMF(layer, x, y, ExportText(fileName), ExportFlag(select));
    });
}

int32_t pcImportWMF(int32_t layer, const char* fileName, int32_t flag) {
    // "flag" is not read; only the layer and the file name have an effect.
    return RunExport("pcImportWMF",
                     [&](TPCDrawing& d) -> int32_t { return d.ImportWMF(layer, ExportText(fileName)); });
}

int32_t pcTextOut(int32_t layer, int32_t x, int32_t y, int32_t angle, int32_t height, double widthFactor,
                  const char* text, const char* fontName, int32_t charset, int32_t select) {
    return RunExport("pcTextOut", [&](TPCDrawing& d) -> int32_t {
        // Both texts are converted before the drawing is called, so a null font name refuses the
        // whole figure even when the text is good. An empty font name is not refused here and goes
        // on as it is.
        return d.TextOut(layer, x, y, angle, height, widthFactor, ExportText(text), ExportText(fontName),
                         charset, ExportFlag(select));
    });
}

int32_t pcRunMacro(const char* text) {
    return RunExport("pcRunMacro", [&](TPCDrawing& d) -> int32_t {
        // Splits at line feeds only: a carriage return stays at the end of its line, a final line
        // feed adds an empty last line, and an empty text gives one empty line rather than none.
        d.RunMacro(ExportText(text).split(QLatin1Char('\n')));
        // Says that the macro ran without an exception; nothing of what it worked out is returned.
        return 1;
    });
}

int32_t pcPrintPreview() {
    // The drawing's print preview does nothing.
    return RunExport("pcPrintPreview", [&](TPCDrawing& d) -> int32_t { return 0; });
}

int32_t pcCountBlock(const char* name) {
    // The drawing's count goes out as it is; a null name gives 0 too.
    return RunExport("pcCountBlock",
                     [&](TPCDrawing& d) -> int32_t { return d.CountBlock(ExportText(name)); });
}

int32_t pcGetSelectionHandles(int32_t* buffer, int32_t capacity) {
    return RunExport("pcGetSelectionHandles", [&](TPCDrawing& d) -> int32_t {
        // The drawing gives handles already, so nothing is converted; a short buffer is treated as
        // in pcCollectSelectedFigures.
        return ExportList(d.GetSelectionHandles(), buffer, capacity);
    });
}

int32_t pcGetSelectionHandle(int32_t index) {
    return RunExport("pcGetSelectionHandle", [&](TPCDrawing& d) -> int32_t {
        // The whole list is built at each call, so for a long selection pcGetSelectionHandles does
        // the work once. Indices start at 0: with three figures selected 0 to 2 give a handle,
        // while 3 and -1 give 0 without a message.
        const std::vector<int32_t> handles = d.GetSelectionHandles();
        return index >= 0 && index < static_cast<int32_t>(handles.size())
                   ? handles[static_cast<size_t>(index)]
                   : 0;
    });
}

int32_t pcShowPropertyWindow() {
    return RunExport("pcShowPropertyWindow", [&](TPCDrawing& d) -> int32_t {
        d.ShowPropertyWindow();
        return 1;
    });
}

int32_t pcExecuteCommand(const char* text) {
    // The text goes to the command line as a whole and is not split into lines as pcRunMacro
    // splits it.
    return RunExport("pcExecuteCommand",
                     [&](TPCDrawing& d) -> int32_t { return d.ExecuteCommand(ExportText(text)) ? 1 : 0; });
}

int32_t pcExecuteTBCommand(int32_t command) {
    // The number is not checked against a range here: the drawing's own false for a command it
    // does not know becomes the 0.
    return RunExport("pcExecuteTBCommand",
                     [&](TPCDrawing& d) -> int32_t { return d.ExecuteTBCommand(command) ? 1 : 0; });
}

} // extern "C"
