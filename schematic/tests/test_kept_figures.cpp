// Figure records of classes the sheet's drawing cannot make (another program's pictures and
// drawing texts): kept whole in their places when a figure block or a project is read with
// the sheets' drawings, so that saving writes them back as they were, the figures around them
// keep their identities and places, and undo acts on the right figure.

#include "EditingKit.h"

#include "KeptFigure.h"
#include "ProgettoFile.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// A figure of a class the sheet's drawing does not register: a rectangle written under that
// class's name, with class fields of its own after the rectangle's; damaged, its last text has
// no end.
class TForeignFigure : public TRectangle, public TUIDCarrier {
public:
    TForeignFigure(const QString& className, const TRect& box, int layer, TPCDrawing& drawing)
        : TRectangle(box.Left, box.Top, box.Right, box.Bottom, 1, psSolid, 0, bsSolid, 0xC0C0C0,
                     drawing.LayerAt(layer), true, &drawing),
          FClassName(className) {
        SetUID(*this, NewUID());
    }
    QString ClassName() const override { return FClassName; }
    void SaveToStream(TStream& stream) const override {
        TRectangle::SaveToStream(stream);
        WriteTagBlock(160, stream, "\x01\x00\x00\x00EMF", 7);
        WriteTagText(190, stream, FClassName);
        if (Damaged) stream.WriteBuffer("\xC0text", 5);
    }
    bool Damaged = false;

private:
    QString FClassName;
};

// Class names no drawing registers.
const QString PictureClass = QStringLiteral("TForeignPicture");
const QString DrawingTextClass = QStringLiteral("TForeignDrawingText");

TFigure* AddForeign(TPCDrawing& drawing, const QString& className, int layer, const TRect& box) {
    return drawing.AddFigure(std::make_unique<TForeignFigure>(className, box, layer, drawing));
}

TFigure* AddText(TPCDrawing& drawing, int32_t x, int32_t y, const QString& text) {
    TFontSpec font;
    font.Name = QStringLiteral("DejaVu Sans");
    font.Size = 30;
    return drawing.AddFigure(
        std::make_unique<TPCMultiLine>(x, y, text, font, drawing.LayerAt(slTextDraw), true, &drawing));
}

// The class of every figure in drawing order; a kept record, and a foreign figure (as it is
// read back), as "kept" and the class it names.
std::string Classes(const TPCDrawing& drawing) {
    QStringList classes;
    for (const auto& figure : drawing.Figures()) {
        if (const auto* kept = dynamic_cast<const TKeptFigure*>(figure.get()))
            classes.append(QStringLiteral("kept ") + kept->StoredClassName());
        else if (dynamic_cast<const TForeignFigure*>(figure.get()))
            classes.append(QStringLiteral("kept ") + figure->ClassName());
        else
            classes.append(figure->ClassName());
    }
    return classes.join(QLatin1Char('\n')).toStdString();
}

class KeptFiguresTest : public ::testing::Test, public editkit::TSelectionFixture {
protected:
    // A project file whose one sheet has two free texts with a drawing text of the foreign
    // class between them, a device's figures between that and the second text, and a foreign
    // picture alone on its layer at the back; made with the sheets' drawings and written by our
    // own code.
    std::unique_ptr<TProgettoFile> MakeSource() {
        auto source = std::make_unique<TProgettoFile>(&Catalogue.Catalogue, nullptr, &Host);
        Sheet = &source->AddSheet(source->AddSheetGroup(source->Groups()));
        TJCad& cad = Cad();
        AddText(cad, 100, 500, QStringLiteral("before"));
        AddForeign(cad, DrawingTextClass, slTextDraw, TRect{300, 500, 400, 540});
        Place(QStringLiteral("SRC"), 100, 100);
        AddText(cad, 500, 500, QStringLiteral("after"));
        cad.MoveFigureTo(*AddForeign(cad, PictureClass, slDraw, TRect{0, 0, 200, 100}), 0);
        return source;
    }

    static QByteArray Record(const TProgettoFile& project) {
        TMemoryStream out;
        project.WriteRecord(out);
        return out.Bytes();
    }

    std::unique_ptr<TProgettoFile> Open(const QByteArray& file) {
        TMemoryStream in(file);
        return TProgettoFile::LoadFromStream({.Libraries = &Catalogue.Catalogue, .Host = &Host},
                                             QStringLiteral("qmx"), in);
    }
};

TEST_F(KeptFiguresTest, ABlockKeepsTheRecordsItCannotReadInPlaceAndGivesUIDsByRecord) {
    TJCad source(nullptr, nullptr, nullptr, nullptr);
    TJCad target(nullptr, nullptr, nullptr, nullptr);
    const TRect box{10, 10, 60, 40};
    // Kept records first, last and two in a row between the figures the drawing can make.
    const std::vector<TFigure*> figures = {AddForeign(source, PictureClass, slTextDraw, box),
                                           AddText(source, 0, 100, QStringLiteral("a")),
                                           AddForeign(source, DrawingTextClass, slTextDraw, box),
                                           AddForeign(source, PictureClass, slTextDraw, box),
                                           AddText(source, 0, 200, QStringLiteral("b")),
                                           AddForeign(source, DrawingTextClass, slTextDraw, box)};
    TMSBlock block;
    ASSERT_EQ(block.StoreLayer(true, slTextDraw, source), 1);

    const std::vector<TFigure*> loaded = block.LoadIntoDrawing(slTextDraw, target);
    ASSERT_EQ(loaded.size(), figures.size());
    EXPECT_EQ(Classes(target), Classes(source));
    for (size_t i = 0; i < figures.size(); ++i) {
        EXPECT_EQ(target.FigureAt(int(i)), loaded[i]) << i;
        EXPECT_EQ(GetUID(*loaded[i]), GetUID(*figures[i])) << i;
        EXPECT_EQ(loaded[i]->Layer, target.LayerAt(slTextDraw)) << i;
    }
    EXPECT_EQ(ExtentOf(*loaded[4]), ExtentOf(*figures[4]));
    // Only the figures the drawing made can be selected, and so copied.
    target.SelectAll(slTextDraw);
    EXPECT_EQ(target.SelectedFigures(), (std::vector<TFigure*>{loaded[1], loaded[4]}));

    TMSBlock again;
    ASSERT_EQ(again.StoreLayer(true, slTextDraw, target), 1);
    EXPECT_EQ(again.Bytes().toHex(' ').toStdString(), block.Bytes().toHex(' ').toStdString());

    // A kept record that is damaged is the block's damage: the drawing is not touched.
    static_cast<TForeignFigure*>(figures[3])->Damaged = true;
    TMSBlock damaged;
    ASSERT_EQ(damaged.StoreLayer(true, slTextDraw, source), 1);
    const int count = target.FigureCount();
    EXPECT_THROW(damaged.LoadIntoDrawing(slTextDraw, target), EStreamError);
    EXPECT_EQ(target.FigureCount(), count);
}

TEST_F(KeptFiguresTest, OpenedWithDrawingsAndSavedTheProjectIsTheFileItWasReadFrom) {
    const std::unique_ptr<TProgettoFile> source = MakeSource();
    const std::string classes = Classes(Cad());
    const QByteArray file = Record(*source);

    const std::unique_ptr<TProgettoFile> opened = Open(file);
    ASSERT_TRUE(opened);
    TFoglio& sheet = *opened->GetAllSheets().front();
    TJCad& cad = editkit::CadOf(sheet);
    EXPECT_EQ(Classes(cad), classes);

    TMemoryStream saved;
    opened->SaveToStream(saved);
    source->SaveDate = opened->SaveDate; // but for the time of the save
    EXPECT_EQ(saved.Bytes().toHex(' ').toStdString(), Record(*source).toHex(' ').toStdString());

    // A copy of the sheet, frozen or not, is made from its record: the kept records go along.
    for (TFoglio* copy :
         {opened->CopySheet(sheet, true), opened->CreateFrozenCopy(sheet, QDate(2026, 3, 1))}) {
        ASSERT_TRUE(copy);
        TJCad& copied = editkit::CadOf(*copy);
        EXPECT_EQ(Classes(copied), Classes(cad));
        for (const int layer : {int(slTextDraw), int(slDraw)})
            EXPECT_EQ(copied.StoreLayerBlock(layer), cad.StoreLayerBlock(layer)) << layer;
    }
}

TEST_F(KeptFiguresTest, UndoAfterOpeningPutsBackTheFigureBesideAKeptRecord) {
    const std::unique_ptr<TProgettoFile> source = MakeSource();
    const QByteArray file = Record(*source);
    Project = Open(file);
    ASSERT_TRUE(Project);
    Sheet = Project->GetAllSheets().front();
    Project->SetCurrentSheet(Sheet, true);
    ShowLayers(Cad());

    // The free text drawn after the kept drawing text.
    const std::vector<TFigure*> texts = Cad().FiguresOfLayer(slTextDraw);
    ASSERT_EQ(texts.size(), 3u);
    TFigure* kept = texts[1];
    ASSERT_TRUE(dynamic_cast<TKeptFigure*>(kept));
    const int keptAt = Cad().IndexOfFigure(kept);
    const int afterAt = Cad().IndexOfFigure(texts[2]);
    const QString uid = GetUID(*texts[2]);
    const TRect box = ExtentOf(*texts[2]);

    Select({texts[2]});
    ExpectUndoRedo([&] { Sheet->DeleteSelection(false); });
    Project->Undo();
    EXPECT_EQ(Cad().IndexOfFigure(kept), keptAt);
    TFigure& back = *Cad().FigureAt(afterAt);
    EXPECT_EQ(GetUID(back), uid);
    EXPECT_EQ(ExtentOf(back), box);
    EXPECT_EQ(dynamic_cast<TPCMultiLine&>(back).Lines(), QStringList{QStringLiteral("after")});
}

} // namespace
