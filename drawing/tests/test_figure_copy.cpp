// Exact copies (TFigure::Copy) of every class that makes them: a copy of a figure read from its
// record writes the same record and holds the same state the record does not carry, as a
// second reading of the record would; it has a handle of its own and nothing of the drawing's
// (selection, bound lines, inspector).

#include "Ellipses.h"
#include "FigureTestHost.h"
#include "Groups.h"
#include "Lines.h"
#include "Polylines.h"
#include "Rectangles.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Everything of a figure's state that its record does not carry, as text for comparison.
QString UnrecordedState(const TFigure& f) {
    // The values are joined in a fixed order, so equal texts mean equal state and a failed check
    // shows where two figures differ. What the record does carry, such as the pen width, is left
    // to the comparison of records.
    QStringList parts;
    parts << QString::number(f.VerticalZero) << QString::number(f.HorizontalZero)
          << QString::number(f.RotationCentre.X) << QString::number(f.RotationCentre.Y)
          << QString::number(f.RowStyle) << QString::number(f.BrushStyle) << QString::number(f.BrushColor)
          << QString::number(f.Radius) << QString::number(f.Finished) << QString::number(f.Locked)
          << QString::number(f.KeepAspect) << QString::number(f.Anchor);
    for (int k = 1; k <= f.RefPointCount(); ++k)
        parts << QStringLiteral("r%1,%2").arg(f.GetRefPoint(k).X).arg(f.GetRefPoint(k).Y);
    // Goes by the stored points, not PointCount, so that points held beyond the count are compared
    // too.
    for (int k = 1; k <= f.StoredPointCount(); ++k)
        parts << QStringLiteral("p%1,%2").arg(f.GetPoint(k).X).arg(f.GetPoint(k).Y);
    if (const auto* group = dynamic_cast<const TFigureGrp*>(&f))
        group->ReadMembers([&](const TFigure& member) {
            // The brackets mark where each member starts and ends, nested groups included, so a
            // different nesting cannot give the same text.
            parts << QLatin1Char('[') + UnrecordedState(member) + QLatin1Char(']');
        });
    return parts.join(QLatin1Char(' '));
}

// Make gets the drawing as an argument because each case is built in a new one; Name tells in a
// failure message which case it was.
struct TCopyCase {
    const char* Name;
    std::function<std::unique_ptr<TFigure>(TTestDrawing&)> Make;
};

std::vector<TCopyCase> CopyCases() {
    // The cases below capture this by value: they are called after CopyCases has returned, when a
    // reference to the local would be dangling.
    auto box = [](TTestDrawing& d, int32_t x) {
        return std::make_unique<TRectangle>(x, 10, x + 40, 30, 2, psDash, 0x123456, bsDiagCross, 0x00FF00,
                                            d.LayerAt(1), true, &d);
    };
    return {
        {"line", [](TTestDrawing& d) {
             return std::make_unique<TLine>(10, 20, 300, 40, 3, psDot, 0xFF0000, rsBothLight, d.LayerAt(1), true, &d);
         }},
        {"rectangle", [box](TTestDrawing& d) { return box(d, 5); }},
        {"circle", [](TTestDrawing& d) {
             return std::make_unique<TCircle>(100, 80, 35, 1, psSolid, 0xFF, bsSolid, 0xABCDEF, d.LayerAt(0), true,
                                              &d);
         }},
        {"ellipse", [](TTestDrawing& d) {
             return std::make_unique<TEllipse>(200, 150, 60, 25, 300, 1, psSolid, 0, bsHorizontal, 0xFF, d.LayerAt(1),
                                               true, &d);
         }},
        {"arc", [](TTestDrawing& d) {
             return std::make_unique<TArc>(250, 150, 40, 0.5, 2.5, 2, psSolid, 0x00FFFF, bsSolid, 0xFFFF, asPie,
                                           d.LayerAt(0), true, &d);
         }},
        {"polyline", [](TTestDrawing& d) {
             const std::vector<TPoint> points{{0, 0}, {50, 80}, {120, 10}, {160, 90}};
             auto polyline = std::make_unique<TPolyline>(points, 2, psSolid, 0x808080, bsSolid, 0x00FF00, rsNone,
                                                         true, d.LayerAt(1), true, &d);
             // Two segments get other types, so the copy has to carry the segment types as well as
             // the points.
             polyline->SetSegmentType(2, sCurve);
             polyline->SetSegmentType(3, sArc);
             return polyline;
         }},
        {"group of a line and a combined group", [box](TTestDrawing& d) {
             // Only the inner group is combined, so a copy that took the flag from the wrong level
             // would show.
             auto group = std::make_unique<TFigureGrp>(d.LayerAt(1), &d);
             group->AddFigure(std::make_unique<TLine>(0, 0, 90, 90, 1, psSolid, 0, rsNone, d.LayerAt(0), true, &d));
             auto inner = std::make_unique<TFigureGrp>(d.LayerAt(1), &d);
             inner->AddFigure(box(d, 60));
             inner->AddFigure(box(d, 80));
             inner->Combined = true;
             group->AddFigure(std::move(inner));
             return group;
         }},
        {"block with properties", [box](TTestDrawing& d) {
             // The templates must be in the drawing, and the block must have its name, before
             // BindProperties can give the block its properties from them.
             auto& templates = d.Templates[QStringLiteral("Amp")];
             templates.push_back(std::make_unique<TStringProperty>(QStringLiteral("Code"), QStringLiteral("X1")));
             templates.push_back(std::make_unique<TIntegerProperty>(QStringLiteral("Gain"), 0));
             auto block = std::make_unique<TBlock>(d.LayerAt(0), &d);
             block->BlockName = QStringLiteral("Amp");
             block->BindProperties();
             // Index 1 is "Gain", the second template. The value 30 differs from the template's 0,
             // so a copy made from the template again would not match.
             block->BlockProperties[1]->SetFromText(QStringLiteral("30"));
             block->AddFigure(box(d, 0));
             block->AddFigure(std::make_unique<TCircle>(20, 20, 5, 1, psSolid, 0, bsClear, 0, d.LayerAt(0), true, &d));
             block->Combined = true;
             return block;
         }},
    };
}

TEST(FigureCopy, ACopyOfAFigureReadEqualsAFreshReadingOfItsRecord) {
    for (const TCopyCase& c : CopyCases()) {
        SCOPED_TRACE(c.Name);
        TTestDrawing drawing;
        // Several cases place figures on LayerAt(1), so the second layer has to exist before Make
        // runs.
        drawing.AddLayer(QStringLiteral("Second"));
        std::unique_ptr<TFigure> made = c.Make(drawing);
        // Turned and moved, so that rotation, reference points and every point list are set.
        made->RotateBy(450, TPoint{100, 100});
        made->MoveBy(7, -3);
        const QByteArray record = RecordOf(*made);
        const std::unique_ptr<TFigure> read = ReadRecord(record, &drawing);
        ASSERT_NE(read, nullptr);
        // A second reading that is never copied or changed, kept as the measure for the copy.
        const std::unique_ptr<TFigure> again = ReadRecord(record, &drawing);

        const std::unique_ptr<TFigure> copy = read->Copy();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->ClassName(), read->ClassName());
        // Compared as hex text so that a failure shows the bytes that differ.
        EXPECT_EQ(RecordOf(*copy).toHex(' ').toStdString(), record.toHex(' ').toStdString());
        EXPECT_EQ(UnrecordedState(*copy).toStdString(), UnrecordedState(*again).toStdString());
        // The copy points to the same layer and drawing as the original; these are shared, not
        // copied.
        EXPECT_EQ(copy->Layer, read->Layer);
        EXPECT_EQ(copy->Drawing, read->Drawing);
        // The records match although the handles differ, so the handle is no part of the record.
        EXPECT_NE(copy->Handle(), read->Handle());

        // A figure made in code copies whole too, the points its record leaves out included.
        const std::unique_ptr<TFigure> copyOfMade = made->Copy();
        ASSERT_NE(copyOfMade, nullptr);
        EXPECT_EQ(RecordOf(*copyOfMade), record);
        // Compared with the figure itself, not with a reading, because a reading would lack the
        // reference points left by the turn above.
        EXPECT_EQ(UnrecordedState(*copyOfMade).toStdString(), UnrecordedState(*made).toStdString());

        // The copy stands on its own: the original changed or freed leaves it as it was.
        const QByteArray copied = RecordOf(*copy);
        // If the copy shared its points or members with the original, this move would change the
        // copy's record too.
        read->MoveBy(500, 500);
        EXPECT_EQ(RecordOf(*copy), copied);
    }
}

TEST(FigureCopy, ABlockCopyHasItsOwnPropertiesAndHandle) {
    TTestDrawing drawing;
    drawing.Templates[QStringLiteral("Amp")].push_back(
        std::make_unique<TIntegerProperty>(QStringLiteral("Gain"), 0));
    TBlock block(drawing.LayerAt(0), &drawing);
    block.BlockName = QStringLiteral("Amp");
    block.BindProperties();
    block.BlockProperties[0]->SetFromText(QStringLiteral("12"));
    const std::unique_ptr<TFigure> copied = block.Copy();
    // The cast only gives a view of the block; copied still owns it.
    auto* copy = dynamic_cast<TBlock*>(copied.get());
    ASSERT_NE(copy, nullptr);
    // Changes the original after the copy was made. A property shared between the two blocks would
    // now read 99 in the copy as well.
    block.BlockProperties[0]->SetFromText(QStringLiteral("99"));
    ASSERT_EQ(copy->PropertyCount(), 1);
    EXPECT_EQ(copy->BlockProperties[0]->GetValueText(), QStringLiteral("12"));
    // The inspector is built for the copy itself and so has to show the copy's handle, not the one
    // of the block it came from.
    copy->BuildInspector();
    ASSERT_NE(copy->InspectorObject, nullptr);
    EXPECT_EQ(copy->InspectorObject->Find(QStringLiteral("Handle"))->GetValueText(),
              QString::number(copy->Handle()));
}

// A figure of a class without exact copies.
class TUncopiable : public TFigure {
public:
    // Adds no copying of its own, so it stands for any class that leaves Copy as the base has it.
    TUncopiable(TLayer* layer, TDrawingHost* drawing) : TFigure(layer, true, drawing) {}
};

TEST(FigureCopy, AGroupWithAMemberThatCannotBeCopiedHasNoCopy) {
    TTestDrawing drawing;
    TFigureGrp group(drawing.LayerAt(0), &drawing);
    // A member that can be copied comes first, so the group must give up even when part of the
    // copy could be made.
    group.AddFigure(std::make_unique<TLine>(0, 0, 9, 9, 1, psSolid, 0, rsNone, drawing.LayerAt(0), true, &drawing));
    auto inner = std::make_unique<TFigureGrp>(drawing.LayerAt(0), &drawing);
    // The member sits one level down: the inner group's failure has to reach the outer one, which
    // gives null and not a copy with something missing.
    inner->AddFigure(std::make_unique<TUncopiable>(drawing.LayerAt(0), &drawing));
    group.AddFigure(std::move(inner));
    EXPECT_EQ(group.Copy(), nullptr);
    TBlock block(drawing.LayerAt(0), &drawing);
    // The same rule for a block, here with the member directly inside it.
    block.AddFigure(std::make_unique<TUncopiable>(drawing.LayerAt(0), &drawing));
    EXPECT_EQ(block.Copy(), nullptr);
}

} // namespace
