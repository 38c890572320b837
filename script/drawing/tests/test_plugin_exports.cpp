// The exported functions on an attached drawing, their refusals, and plug-ins loaded by the
// host from one folder.

#include "ScriptDrawingFixture.h"

#include "OndaschemaPlugin.h"
#include "PlugInHost.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <climits>
#include <functional>

namespace {

// Drives the exported plug-in functions against a real drawing and checks both their return values
// and what the drawing then holds. The exports take no drawing as an argument: they act on the one
// set by SetPluginDrawing, so the fixture attaches its own before a test and detaches it
// afterwards. Some tests call the exports directly, while others let the host load a library from
// a temporary folder and run it on a separate target drawing. Messages shown by failing calls are
// collected in UI, where the tests count and read them.
class PluginExports : public TScriptDrawingTest {
protected:
    void SetUp() override {
        TScriptDrawingTest::SetUp();
        // Only a raw pointer is handed over, so the fixture stays the owner and its drawing must
        // outlive the attachment.
        SetPluginDrawing(Drawing.get());
    }
    void TearDown() override {
        // Detaching comes before the base class's teardown, so that the exports are not left
        // pointing at a drawing that is gone.
        SetPluginDrawing(nullptr);
        TScriptDrawingTest::TearDown();
    }
};

TEST_F(PluginExports, FiguresAndSelectionThroughTheExports) {
    const int32_t line = pcLine(0, 0, 0, 10, 10, 1, 0, 0, 0, 1);
    ASSERT_NE(line, 0);
    EXPECT_EQ(Drawing->FigureByHandle(line), Drawing->FigureAt(0));
    // Points are passed as a flat list of x and y pairs, so six numbers make three points.
    const int32_t points[] = {0, 0, 5, 0, 5, 5};
    // The 2 is the highest point index of the array and the 3 is the number of points to use, so
    // the count may be at most one more than the index.
    EXPECT_NE(pcPolyLine(0, points, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0), 0);
    EXPECT_EQ(Figures()[1], "TPolyline 0 0,0 5,0 5,5");
    EXPECT_NE(pcRunMacro("begin Line(0, 1, 1, 2, 2);\nVertex(0, 3, 3); end."), 0);
    EXPECT_EQ(Drawing->FigureCount(), 4);

    pcSelectAll(0);
    Drawing->RefreshSelection();
    EXPECT_EQ(pcGetSelectionCount(), 4);
    // The list takes no more than its capacity and tells the count.
    int32_t handles[3] = {-1, -1, -1};
    // Only two handles fit, yet the result is the full count of 4. The third element is a guard
    // that must keep its -1.
    EXPECT_EQ(pcGetSelectionHandles(handles, 2), 4);
    EXPECT_EQ(handles[0], line);
    EXPECT_EQ(handles[2], -1);
    EXPECT_EQ(pcGetSelectionHandle(3), Drawing->FigureAt(3)->Handle());
    // Indices run from 0 to 3 for four selected figures, and the first one past them gives 0.
    EXPECT_EQ(pcGetSelectionHandle(4), 0);
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    EXPECT_EQ(pcGetSelectionBounds(&maxX, &maxY, &minX, &minY), 1);
    TRect extent;
    Drawing->GetSelectionExtent(extent);
    EXPECT_EQ(maxX, extent.Right);
    // The smallest y is the extent's Bottom, as y grows upwards in the drawing.
    EXPECT_EQ(minY, extent.Bottom);
    // A missing place for one of the four results makes the whole call give 0.
    EXPECT_EQ(pcGetSelectionBounds(nullptr, &maxY, &minX, &minY), 0);

    // A drawing file through a buffer: the size needed first, then the bytes.
    const int32_t size = pcSaveToStream(nullptr, 0);
    ASSERT_GT(size, 0);
    QByteArray bytes(size, '\0');
    EXPECT_EQ(pcSaveToStream(bytes.data(), size), size);
    // The drawing is emptied first, so the four figures counted after loading can only come from
    // the buffer.
    pcClear(0);
    EXPECT_EQ(Drawing->FigureCount(), 0);
    EXPECT_EQ(pcLoadFromStream(bytes.data(), size), 1);
    EXPECT_EQ(Drawing->FigureCount(), 4);
}

TEST_F(PluginExports, RefusedArgumentsChangeNothing) {
    const int32_t line = pcLine(0, 0, 0, 10, 10, 1, 0, 0, 0, 0);
    // The buffer really holds 1026 points of two numbers, so the refusal below rests on the limit
    // of 1025 and not on a short array.
    std::vector<int32_t> many(2 * 1026, 1);
    struct TCase {
        const char* What;
        int32_t Result;
    };
    // The calls run while this table is built, before the loop looks at their results. The state
    // checked after the loop is therefore that left by all of them together.
    const TCase cases[] = {
        {"unknown handle", pcBoundLineToFigures(line, 999999, line)},
        {"null text", pcNewLayer(nullptr)},
        {"non-UTF-8 text", pcNewLayer("\xff\xfe")},
        {"count above 1025", pcvbPolyLine(0, many.data(), 1026, 1, 0, 0, 0, 1, 0, 0, 0)},
        {"count beyond the open array", pcPolyLine(0, many.data(), 1, 3, 1, 0, 0, 0, 1, 0, 0, 0)},
        {"null points", pcvbPolyLine(0, nullptr, 3, 1, 0, 0, 0, 1, 0, 0, 0)},
        {"page layout out of range", pcSetPageLayout(12)},
        {"null pixel buffer", pcDrawToDC(nullptr, 10, 10, 40, 0, 0, 100)},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.Result, 0) << c.What;
    EXPECT_EQ(Drawing->FigureCount(), 1);
    EXPECT_EQ(Drawing->LayerCount(), 1);
    // Unusable arguments are refused without a message, unlike the failing load below, which shows
    // one.
    EXPECT_TRUE(UI.Requests().empty());
    // A failing operation shows its message.
    EXPECT_EQ(pcLoadFromFile("/nonexistent/none.pwd", 0), 0);
    ASSERT_EQ(UI.Requests().size(), 1u);
    EXPECT_TRUE(UI.Requests()[0].Text.contains("none.pwd"));
}

// Values the drawing refuses as its command line refuses them make nothing: the export shows
// the command line's message and gives 0.
TEST_F(PluginExports, ValuesBeyondTheCoordinateRangeAreRefusedWithTheCommandLinesMessage) {
    ASSERT_NE(pcLine(0, 0, 0, 100, 100, 1, 0, 0, 0, 1), 0);
    // The smallest value outside the range, used where a case needs to miss it by just one.
    const int32_t beyond = MaxCoordinate + 1;
    struct TCase {
        const char* What;
        // The call is stored and not its result, so that it runs inside the loop, after the
        // messages of the case before have been cleared.
        std::function<int32_t()> Call;
    };
    const TCase cases[] = {
        {"line of the extremes",
         [] { return pcLine(0, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 1, 0, 0, 0, 0); }},
        {"circle of the largest radius", [] { return pcCircle(0, 0, 0, INT32_MAX, 1, 0, 0, 0, 0, 0); }},
        {"circle of a negative radius", [] { return pcCircle(0, 0, 0, -5, 1, 0, 0, 0, 0, 0); }},
        {"rectangle of the extremes",
         [] { return pcRectangle(0, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, 1, 0, 0, 0, 0, 0); }},
        {"ellipse beyond", [&] { return pcEllipse(0, beyond, 0, 10, 10, 0, 1, 0, 0, 0, 0, 0); }},
        {"arc beyond", [&] { return pcArc(0, 0, 0, beyond, 0, 90, 1, 0, 0, 0, 0, 0, 0); }},
        {"vertex beyond", [&] { return pcVertex(0, 0, -beyond, 0); }},
        {"text beyond", [&] { return pcTextOut(0, beyond, 0, 0, 50, 1.0, "x", "DejaVu Sans", 0, 0); }},
        {"move beyond", [] { return pcMoveSelection(INT32_MAX, 0); }},
        {"copy beyond", [] { return pcDuplicateSelection(0, INT32_MIN); }},
        {"array beyond", [] { return pcArrayRectSelection(INT32_MIN, 0, 3, 1); }},
        {"page wider than the range", [] { return pcSetWWidth(INT32_MAX); }},
        {"page of a negative height", [] { return pcSetWHeight(-1); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Clearing here lets each case demand exactly one message of its own.
        UI.Clear();
        EXPECT_EQ(c.Call(), 0);
        ASSERT_EQ(UI.Requests().size(), 1u);
        EXPECT_EQ(UI.Requests()[0].Text, "Nonvalid parameter entered");
    }
    EXPECT_EQ(Figures(), QStringList{"TLine 0 0,0 100,100"});
    EXPECT_EQ(pcGetWWidth(), 1000);
    EXPECT_EQ(pcGetWHeight(), 1000);
}

// A call that does nothing gives 0, as one that fails: a value the drawing ignores, a command it
// refuses or does not know, and the drawing's undo and redo, which replay nothing - the lines
// drawn stay.
TEST_F(PluginExports, CallsThatDoNothingGiveZero) {
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(pcLine(0, i, 0, i, 100, 1, 0, 0, 0, 0), 0);
    // There are more rounds than lines, so 10 figures at the end also show that repeated undo does
    // not eat into the drawing.
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(pcUndo(), 0) << i;
        EXPECT_EQ(pcRedo(), 0) << i;
    }
    EXPECT_EQ(Drawing->FigureCount(), 10);
    struct TCase {
        const char* What;
        std::function<int32_t()> Call;
        int32_t Result;
    };
    // The calls run in table order, and the scale read back after the loop is the 200 of the
    // accepted case. The drawing has only layer 0, so layer 1 is already past the last.
    const TCase cases[] = {
        {"scale below 1", [] { return pcSetScale(INT32_MIN); }, 0},
        {"scale above 3000", [] { return pcSetScale(3001); }, 0},
        {"scale taken", [] { return pcSetScale(200); }, 1},
        {"active layer past the last", [] { return pcSetActiveLayer(INT32_MAX); }, 0},
        {"active layer taken", [] { return pcSetActiveLayer(0); }, 1},
        {"layer shown past the last", [] { return pcShowLayer(1); }, 0},
        {"layer greyed below 0", [] { return pcFlueLayer(-1); }, 0},
        {"layer cleared past the last", [] { return pcClear(5); }, 0},
        {"command line refused", [] { return pcExecuteCommand("CIRCLE 0,0,-5"); }, 0},
        {"command line of a wrong count", [] { return pcExecuteCommand("LINE 1"); }, 0},
        {"command word unknown", [] { return pcExecuteCommand("SPIN 1"); }, 0},
        {"command line carried out", [] { return pcExecuteCommand("RECT 0,0,1,1"); }, 1},
        {"toolbar command unknown", [] { return pcExecuteTBCommand(INT32_MAX); }, 0},
        {"print preview", [] { return pcPrintPreview(); }, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.Call(), c.Result) << c.What;
    EXPECT_EQ(pcGetScale(), 200);
    // The ten lines and the one rectangle from the command line that was carried out; the refused
    // commands added nothing.
    EXPECT_EQ(Drawing->FigureCount(), 11);
}

TEST_F(PluginExports, WithNoDrawingOrOffTheMainThreadEveryExportGivesZero) {
    SetPluginDrawing(nullptr);
    EXPECT_EQ(pcIsGrids(), 0);
    EXPECT_EQ(pcGetWWidth(), 0);
    EXPECT_EQ(pcLine(0, 0, 0, 1, 1, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(pcRunMacro("begin Line(0, 0, 0, 1, 1); end."), 0);
    SetPluginDrawing(Drawing.get());
    // It starts at -1, so the 0 expected below must have been written by the call in the other
    // thread.
    int32_t made = -1;
    std::unique_ptr<QThread> thread(QThread::create([&] { made = pcLine(0, 0, 0, 1, 1, 1, 0, 0, 0, 0); }));
    thread->start();
    // Waiting ends the thread before its result is read and before the QThread object is
    // destroyed.
    thread->wait();
    EXPECT_EQ(made, 0);
    EXPECT_EQ(Drawing->FigureCount(), 0);
    // The grids are on, so the 0 given earlier by the same function came from the missing drawing
    // and not from hidden grids.
    EXPECT_EQ(pcIsGrids(), 1);
}

TEST_F(PluginExports, TheHostRunsAPluginFromItsFolderOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::copy(QStringLiteral(ONDA_TEST_PLUGIN), dir.filePath("testplugin.so")));
    TPCDrawing target;
    // Nothing is attached beforehand, which lets the checks for null after a run show that the
    // host does not leave its target attached.
    SetPluginDrawing(nullptr);
    const TPlugInHost host(dir.path());
    // The name is given without folder or extension. The 4 is the plug-in's own return value, its
    // count of figures made by a line, a polyline, a macro and a command line.
    EXPECT_EQ(host.Run("testplugin", target), 4);
    EXPECT_EQ(PluginDrawing(), nullptr);
    const QStringList figures = Figures(&target);
    ASSERT_EQ(figures.size(), 4);
    EXPECT_EQ(figures[0], "TLine 0 0,0 50,50");
    EXPECT_EQ(figures[1], "TPolyline 0 0,0 100,0 100,100");
    EXPECT_TRUE(figures[2].startsWith("TCircle 0 10,10"));
    EXPECT_TRUE(figures[3].startsWith("TLine 0 0,0"));

    ASSERT_TRUE(QFile::copy(QStringLiteral(ONDA_NOENTRY_PLUGIN), dir.filePath("noentry.so")));
    QFile notALibrary(dir.filePath("broken.so"));
    ASSERT_TRUE(notALibrary.open(QIODevice::WriteOnly));
    notALibrary.write("not a library");
    // Closing writes the text out, so the host finds a file with content that is not a library.
    notALibrary.close();
    struct TRefusal {
        const char* Name;
        const char* Says;
    };
    // The names cover the stages in turn: a path or an empty name is refused, then the file may be
    // missing, fail to load, or load without the entry.
    const TRefusal refusals[] = {
        {"../testplugin", "refused"},   {"a/b", "refused"},          {"", "refused"}, {"absent", "is not in"},
        {"broken", "cannot be loaded"}, {"noentry", "has no entry"},
    };
    for (const TRefusal& r : refusals) {
        SCOPED_TRACE(r.Name);
        try {
            host.Run(QString::fromUtf8(r.Name), target);
            ADD_FAILURE();
        } catch (const EOndaError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(r.Says))) << e.Message().toStdString();
        }
        // A failed run must leave no drawing attached either, just as a successful one does.
        EXPECT_EQ(PluginDrawing(), nullptr);
    }
    EXPECT_EQ(target.FigureCount(), 4);
}

// A plug-in asking for figures and page sizes beyond the coordinate range gets 0 for each, and
// the drawing keeps the one line within it: saved, it reads back.
TEST_F(PluginExports, APluginDrawingBeyondTheRangeLeavesADrawingThatReadsBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::copy(QStringLiteral(ONDA_ABSURD_PLUGIN), dir.filePath("absurdplugin.so")));
    TPCDrawing target;
    // The result 1 has only the bit of the line within the range, so the other six calls gave 0,
    // and each of them showed one message.
    EXPECT_EQ(TPlugInHost(dir.path()).Run("absurdplugin", target), 1);
    EXPECT_EQ(UI.Requests().size(), 6u);
    const QString file = dir.filePath("p.pwd");
    target.SaveToFile(file);
    TPCDrawing back;
    back.LoadFromFile(file);
    // The fixture's own drawing is attached during this test, so finding the line here shows that
    // the host made the plug-in draw on its target instead.
    EXPECT_EQ(Figures(&back), QStringList{"TLine 0 0,0 100,100"});
    EXPECT_EQ(back.WorkWidth(), 1000);
    EXPECT_EQ(back.WorkHeight(), 1000);
}

} // namespace
