// The command line (numbers in drawing units, the last point and relative parameters, the
// messages of wrong counts, real mode) and the macro hook (calling order, errors reach the
// caller, no engine).

#include "DrawingFixture.h"
#include "Ellipses.h"
#include "OndaError.h"
#include "ScriptHook.h"

#include <cmath>
#include <numbers>

namespace {

class DrawingCommands : public TDrawingTest {
protected:
    // The figures made so far, by class name and their first two points.
    struct TMade {
        QString Class;
        TPoint P1, P2;
        friend bool operator==(const TMade&, const TMade&) = default;
    };
    std::vector<TMade> Made() const {
        std::vector<TMade> made;
        for (const auto& f : Drawing->Figures())
            made.push_back({f->ClassName(), f->GetPoint(1), f->GetPoint(2)});
        return made;
    }
    QStringList Messages() const {
        QStringList texts;
        for (const TUIRequest& r : UI.Requests())
            texts << r.Text;
        return texts;
    }
    void Run(const QStringList& lines) {
        for (const QString& line : lines)
            Drawing->ExecuteCommand(line);
    }
};

TEST_F(DrawingCommands, LinesFollowTheLastPoint) {
    Run({"LINE 0,0,10,10", "LINE 20,0", "LINE >10,>0", "line >10,5", "LINE <5,<5"});
    const std::vector<TMade> expected = {
        {"TLine", {0, 0}, {1000, 1000}},
        {"TLine", {1000, 1000}, {2000, 0}},
        {"TLine", {2000, 0}, {3000, 0}},
        {"TLine", {3000, 0}, {4000, 500}},  // the ">" carries over to the second number
        {"TLine", {4000, 500}, {3500, 0}},
    };
    EXPECT_EQ(Made(), expected);
    EXPECT_EQ(Drawing->LastCommandPoint, (TPoint{3500, 0}));
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(DrawingCommands, WrongCountsShowTheirMessageAndMakeNothing) {
    struct TCase {
        const char* Line;
        const char* Message;
    };
    const TCase cases[] = {
        {"CIRCLE 1,5,2,1", "Expected 3 parameters in CIRCLE command"},
        {"LINE 1, 2, 3, 4", "Expected 2 or 4 parameters in LINE command"}, // seven parameters
        {"RECT 1,2,3", "Expected 4 parameters in RECT command"},
        {"POLYGON 5", "Expected at least 2 parameters or even number of parameters in POLYGON command"},
        {"POLYLINE 5", "Expected at least 2 parameters or even number of parameters in POLYLINE command"},
        {"ELP 1,2,3", "Expected 4 parameters in ELLIPSE command"},
        {"ARC 1,2,3", "Expected 4 or 5 parameters in ARC command"},
        {"ROTATE 1,2", "Expected 1 parameter in ROTATE command"},
        {"MOVE 1", "Expected 2 parameter in MOVE command"},
        {"SELECTALL 1", "No parameter expected in SELECTALL command"},
        {"REALMODE 1,2", "Expected 0 or 1 parameter in REALSCALE command"},
    };
    for (const TCase& c : cases) {
        UI.Clear();
        Drawing->ExecuteCommand(QString::fromLatin1(c.Line));
        EXPECT_EQ(Messages(), QStringList{QString::fromLatin1(c.Message)}) << c.Line;
    }
    EXPECT_TRUE(Made().empty());
    // More than 100 parameters: a message, nothing else (not even the last point moves).
    UI.Clear();
    Drawing->LastCommandPoint = TPoint{7, 7};
    Drawing->ExecuteCommand(QStringLiteral("LINE ") + QStringLiteral("1,").repeated(101) + u'1');
    EXPECT_EQ(Messages().size(), 1);
    EXPECT_EQ(Drawing->LastCommandPoint, (TPoint{7, 7}));
    EXPECT_TRUE(Made().empty());
}

TEST_F(DrawingCommands, ShapesAndModes) {
    Run({"REALMODE 100", "CIRCLE 0,0,200", "DRWMODE", "circle 1.5,2,1", "POLYGON 0,0,10,0,10", "POLYGON",
         "RECT 0,0,1,2", "ARC 0,0,10,90", "ELP 1,1,2,3"});
    EXPECT_EQ(Drawing->MapScale(), 100);
    const auto& figures = Drawing->Figures();
    ASSERT_EQ(figures.size(), 6u);
    EXPECT_EQ(figures[0]->ClassName(), QStringLiteral("TCircle"));
    EXPECT_EQ(figures[0]->Radius, 200);
    EXPECT_EQ(figures[1]->GetPoint(1), (TPoint{150, 200}));
    EXPECT_EQ(figures[1]->Radius, 100);
    EXPECT_EQ(figures[2]->ClassName(), QStringLiteral("TPolyline"));
    EXPECT_EQ(figures[2]->PointCount, 2);
    EXPECT_EQ(figures[2]->GetPoint(2), (TPoint{1000, 0}));
    EXPECT_EQ(figures[3]->GetPoint(3), (TPoint{100, 200}));
    auto* arc = dynamic_cast<TArc*>(figures[4].get());
    ASSERT_NE(arc, nullptr);
    EXPECT_NEAR(arc->AngleF - arc->AngleS, std::numbers::pi / 2, 1e-9);
    EXPECT_EQ(figures[5]->ClassName(), QStringLiteral("TEllipse"));
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(DrawingCommands, SelectionCommandsAndUnreadableNumbers) {
    Run({"RECT 0,0,20,10", "SELECTALL", "MOVE 1,2"});
    const TFigure& rect = *Drawing->Figures()[0];
    EXPECT_EQ(rect.GetPoint(1), (TPoint{100, 200}));
    // A quarter turn about the middle (1100, 700) of the selection.
    Run({"ROTATE 90"});
    int32_t minX = INT32_MAX, maxX = INT32_MIN;
    for (int k = 1; k <= 4; ++k) {
        minX = std::min(minX, rect.GetPoint(k).X);
        maxX = std::max(maxX, rect.GetPoint(k).X);
    }
    EXPECT_EQ(minX, 600);
    EXPECT_EQ(maxX, 1600);
    Run({"ROTATE x"});
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Nonvalid parameter entered")});
    UI.Clear();
    Run({"FOO abc,>2", "  5"});
    EXPECT_TRUE(Messages().isEmpty());
    // "abc" is 0; two blanks give an empty first parameter (0) and 5 becomes the y.
    EXPECT_EQ(Drawing->LastCommandPoint, (TPoint{0, 500}));
    Drawing->ExecuteCommand(QString());
    EXPECT_EQ(Drawing->LastCommandPoint, (TPoint{0, 500}));
}

// A line with a number that does not convert where one is needed (an angle), or a value outside
// the drawing's coordinate range (a point, a relative sum, the box of a round figure, a moved
// selection), is refused with the message: no figure, no move, the last point where it stood.
TEST_F(DrawingCommands, RefusedLinesMakeNothing) {
    Run({"RECT 0,0,20,10", "SELECTALL"});
    const TPoint rectCorner = Drawing->Figures()[0]->GetPoint(1);
    struct TCase {
        const char* Line;
        TPoint Last; // the last point before the line
    };
    const TCase cases[] = {
        {"ARC 0,0,10,nan,90", {5, 5}},
        {"ARC 0,0,10,x", {5, 5}},
        {"LINE 1e308,1e308,-1e308,-1e308", {5, 5}},
        {"LINE 2684355,0", {5, 5}},
        {"LINE >1000000,0", {200000000, 0}},
        {"LINE <1000000,0", {-200000000, 0}},
        {"CIRCLE 0,0,1e308", {5, 5}},
        {"CIRCLE 2684354,0,1", {5, 5}},
        {"CIRCLE 0,0,-2684355", {5, 5}},
        {"CIRCLE 0,0,-5", {5, 5}},
        {"ELP 0,0,-1,1", {5, 5}},
        {"ARC 0,0,-1,0,90", {5, 5}},
        {"ELP 0,0,1,2684355", {5, 5}},
        {"ARC 0,-2684354,1,0,90", {5, 5}},
        {"POLYGON 0,0,1e300,0", {5, 5}},
        {"DRWMODE 3e6", {5, 5}},
        {"MOVE 2684354,0", {5, 5}},
        {"ROTATE x", {5, 5}},
        {"REALMODE 0", {5, 5}},
        {"REALMODE x", {5, 5}},
    };
    const size_t figures = Drawing->Figures().size();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        UI.Clear();
        Drawing->RealMode = false;
        Drawing->LastCommandPoint = c.Last;
        Drawing->ExecuteCommand(QString::fromLatin1(c.Line));
        EXPECT_EQ(Messages(), QStringList{QStringLiteral("Nonvalid parameter entered")});
        EXPECT_EQ(Drawing->Figures().size(), figures);
        EXPECT_EQ(Drawing->LastCommandPoint, c.Last);
        EXPECT_FALSE(Drawing->RealMode);
        EXPECT_EQ(Drawing->Figures()[0]->GetPoint(1), rectCorner);
    }
    // The range's edges themselves are taken.
    UI.Clear();
    Run({"MOVE 2684000,0", "LINE 2684354,0,-2684354,0", "CIRCLE 0,0,2684354", "ARC 0,2684353,1,0,90"});
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(Drawing->Figures()[0]->GetPoint(1).X, rectCorner.X + 268400000);
    EXPECT_EQ(Drawing->Figures().size(), figures + 3);
    EXPECT_EQ(Drawing->Figures()[1]->GetPoint(1), (TPoint{268435400, 0}));
}

// A line says whether its command was carried out: an empty line, one told through a message
// (a wrong count, a refused value) and an unknown word were not.
TEST_F(DrawingCommands, ALineTellsWhetherItsCommandWasCarriedOut) {
    struct TCase {
        const char* Line;
        bool Done;
    };
    const TCase cases[] = {
        {"LINE 0,0,1,1", true},   {"SELECTALL", true},       {"MOVE 1,1", true},  {"DRWMODE", true},
        {"REALMODE 10", true},    {"DRWMODE", true},         {"", false},         {"LINE 1", false},
        {"CIRCLE 0,0,-5", false}, {"MOVE 2684354,0", false}, {"POLYLINE", false}, {"FOO 1,2", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Drawing->ExecuteCommand(QString::fromLatin1(c.Line)), c.Done) << c.Line;
    EXPECT_EQ(Drawing->FigureCount(), 1);
}

// A script component that records what it is asked, and fails where told.
class TFakeScript : public IDrawingScript {
public:
    explicit TFakeScript(QStringList* log) : Log(log) {}
    void SetScript(const QStringList& lines) override { *Log << "SetScript " + lines.join(u'|'); }
    void Compile(const QString& name, IDrawingScript* component) override {
        *Log << "Compile " + name + (component == this ? " self" : " other");
        if (FailCompile) throw EOndaError(QStringLiteral("Syntax error at line 1"));
    }
    void Run() override {
        *Log << "Run drawing " + QString::number(ScriptDrawing() != nullptr);
        if (FailRun) throw EOndaError(QStringLiteral("Division by zero"));
    }
    QStringList* Log;
    bool FailCompile = false;
    bool FailRun = false;
};

TEST_F(DrawingCommands, MacrosRunThroughTheScriptComponent) {
    QStringList log;
    // Without an engine: a clear error, nothing run.
    SetScriptComponentFactory({});
    EXPECT_THROW(Drawing->RunMacro({QStringLiteral("begin"), QStringLiteral("end.")}), EOndaError);

    TPCDrawing* hooked = nullptr;
    SetScriptDrawingHook([&](TPCDrawing* d) { hooked = d; });
    SetScriptComponentFactory([&] { return std::make_unique<TFakeScript>(&log); });
    TPCDrawing other;
    EXPECT_EQ(hooked, &other);
    Drawing->RunMacro({QStringLiteral("begin"), QStringLiteral("end.")});
    EXPECT_EQ(hooked, Drawing.get());
    EXPECT_EQ(log, (QStringList{"SetScript begin|end.", "Compile Self self", "Run drawing 1"}));

    auto* fake = static_cast<TFakeScript*>(other.ScriptComponent.get());
    fake->FailCompile = true;
    log.clear();
    try {
        other.RunMacro({QStringLiteral("x")});
        ADD_FAILURE();
    } catch (const EOndaError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Syntax error at line 1"));
    }
    EXPECT_EQ(log.size(), 2); // not run
    fake->FailCompile = false;
    fake->FailRun = true;
    EXPECT_THROW(other.RunMacro({QStringLiteral("x")}), EOndaError);
    SetScriptComponentFactory({});
    SetScriptDrawingHook({});
}

} // namespace
