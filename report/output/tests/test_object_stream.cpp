/*
 * Writes report pages to the binary component stream, reads them back and compares the results,
 * then feeds the reader records it has to refuse. One sample page serves the page tests. It is
 * either written directly or first turned into a TStreamObject tree, which a test can inspect or
 * alter before TComponentWriter encodes it and ReadPageRecord rebuilds a page. The last test
 * leaves pages aside and searches an object's property list by name at the level of the reader.
 * The fixture registers the output classes' reflection before any test runs.
 */
#include "ObjectStream.h"

#include "Archive.h"
#include "BarCode.h"
#include "DrawCommand.h"
#include "DrawRichText.h"
#include "Outline.h"
#include "OutputReflection.h"
#include "Page.h"
#include "Reflection.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

class ObjectStreamTest : public ::testing::Test {
protected:
    // Googletest calls this once before the first test of the suite, so the registration is shared
    // by the tests and not repeated for each.
    static void SetUpTestSuite() { RegisterReportOutputReflection(); }
};

// A page holding one command of every streamed class, each with values other than its defaults.
std::unique_ptr<TrpPage> OsSamplePage() {
    // The order of the commands matters, since tests address them by index: 0 text, 1 var, 2 calc,
    // 3 variable, 4 shape, 5 line, 6 image, 7 bar code, 8 rich text, 9 outline. Put a new command
    // between others and those indices must change too.
    auto page = std::make_unique<TrpPage>();
    page->AbsolutePageNo = 3;
    page->AbsolutePageCount = 9;
    // Accented and Japanese characters make the stored value a Utf8String, which
    // StoredPropertiesAndTheirForms checks.
    page->DocumentName = QStringLiteral("Caf\u00e9 \u65e5\u672c");
    page->LastPage = true;
    page->PassSetting = psTwoPass;
    page->PrintDateTime = QDateTime(QDate(2026, 12, 14), QTime(15, 30, 0));
    page->PrinterSetup().SetCopies(3);
    page->PrinterSetup().SetCollation(false);
    page->PrinterSetup().SetOrientation(TPrinterOrientation::poLandscape);
    // Four different margins, so that two exchanged in the stream would show up; the bottom one
    // comes back as 4000.
    page->PrinterSetup().SetMargins(1000, 2000, 3000, 4000);

    auto* text = new TrpDrawText;
    text->Left = 100;
    text->Top = 200;
    text->Width = 30000;
    text->Height = 5000;
    text->Text = QStringLiteral("Say \"hi\", \u20ac 5");
    text->Font.Name = QStringLiteral("Liberation Serif");
    // Two styles are set, with others left off, so the stored set is expected to be exactly fsBold
    // and fsStrikeOut.
    text->Font.Bold = true;
    text->Font.StrikeOut = true;
    text->Font.Size = 14;
    text->SetTextAlignment(taFullJustified);
    text->WordWrap = true;
    // The second line carries the paragraph end marker, so the marker has to survive the round
    // trip inside a line and not split it: the stored list has two items.
    text->WrappedText = QStringList{QStringLiteral("one"), QStringLiteral("two") + ParagraphEndMarker()};
    text->TabStopPositions = QStringList{QStringLiteral("1000")};
    text->ComponentSave = true;
    text->SaveLength = 12;
    text->Clickable = true;
    page->AddDrawCommand(text);

    auto* var = new TrpDrawVar;
    var->VarType = vtPageSetDesc;
    var->Text = QStringLiteral("Page 3 of 9");
    page->AddDrawCommand(var);

    auto* calc = new TrpDrawCalc;
    calc->CalcType = ctPageNo;
    page->AddDrawCommand(calc);

    auto* variable = new TrpDrawVariable;
    variable->LookAheadKey = QStringLiteral("Total");
    variable->LookAheadSequence = 4;
    page->AddDrawCommand(variable);

    auto* shape = new TrpDrawShape;
    shape->ShapeType = stRoundRect;
    shape->Brush.Color = 0x00FF00;
    shape->Brush.Style = bsDiagCross;
    shape->Pen.Style = psDashDot;
    shape->Pen.Width = 3;
    shape->XCornerRound = 500;
    page->AddDrawCommand(shape);

    auto* line = new TrpDrawLine;
    line->LinePosition = lpRight;
    line->LineStyle = lsDouble;
    // 1.5 has an exact binary form, as has the bar ratio 2.5 below, so storing it in single
    // precision loses nothing and equality can be tested.
    line->Weight = 1.5f;
    line->Pen.Color = 0x0000FF;
    page->AddDrawCommand(line);

    auto* image = new TrpDrawImage;
    // Width and height differ, so exchanged dimensions would be noticed after reading.
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    image->Picture = TrpPicture::FromImage(picture);
    image->Stretch = true;
    image->ImageName = QStringLiteral("Logo1");
    page->AddDrawCommand(image);

    auto* barCode = new TrpDrawBarCode;
    barCode->BarCodeType = bcEAN_13;
    barCode->Data = QStringLiteral("400638133393");
    barCode->Orientation = orTopToBottom;
    barCode->WideBarRatio = 2.5f;
    barCode->AutoSize = false;
    page->AddDrawCommand(barCode);

    auto* rich = new TrpDrawRichText;
    rich->RichTextStream = QByteArray("{\\rtf1\\ansi Hello \\b bold\\b0 text\\par}");
    rich->StartCharPos = 0;
    rich->EndCharPos = 10;
    page->AddDrawCommand(rich);

    // The outline is three levels deep: root, group, page node. SetParent hangs each node under
    // the one above, and the round trip test walks down the same path to find page reference 2.
    auto root = std::make_shared<TrpOutlineNode>();
    root->NodeType = ntRoot;
    root->Caption = QStringLiteral("Report");
    auto* group = new TrpOutlineNode;
    group->Caption = QStringLiteral("Group A");
    group->NodeType = ntGroup;
    group->SetParent(root.get());
    auto* pageNode = new TrpOutlineNode;
    pageNode->NodeType = ntPage;
    pageNode->PageReference = 2;
    pageNode->SetParent(group);
    auto* outline = new TrpOutlineDrawCommand;
    outline->Completed = true;
    outline->SetRootNode(root);
    // The outline goes in last because the damage cases reach it as the last child of the tree.
    page->AddDrawCommand(outline);
    return page;
}

// Returns void because the fatal ASSERT below needs that. A fatal failure leaves this function
// alone; the calling test carries on.
void OsExpectSamePage(const TrpPage& a, const TrpPage& b) {
    EXPECT_EQ(a.AbsolutePageNo, b.AbsolutePageNo);
    EXPECT_EQ(a.AbsolutePageCount, b.AbsolutePageCount);
    EXPECT_EQ(a.DocumentName, b.DocumentName);
    EXPECT_EQ(a.LastPage, b.LastPage);
    EXPECT_EQ(a.PassSetting, b.PassSetting);
    EXPECT_EQ(a.PrintDateTime, b.PrintDateTime);
    EXPECT_TRUE(a.PrinterSetup().IsEqual(b.PrinterSetup()));
    // Fatal, since the loop takes its bound from the first page and would otherwise index past the
    // end of a shorter second one.
    ASSERT_EQ(a.GetDrawCommandCount(), b.GetDrawCommandCount());
    for (int i = 0; i < a.GetDrawCommandCount(); ++i) {
        const TrpDrawCommand* x = a.GetDrawCommand(i);
        const TrpDrawCommand* y = b.GetDrawCommand(i);
        // Adds the class name to failures inside the loop, which would otherwise not tell which
        // command differed.
        SCOPED_TRACE(x->ClassName().toStdString());
        EXPECT_EQ(x->ClassName(), y->ClassName());
        EXPECT_TRUE(x->IsEqual(*y));
        // Compared separately, so the check of these two fields does not hang on what IsEqual
        // covers.
        EXPECT_EQ(x->Clickable, y->Clickable);
        EXPECT_EQ(x->DataType, y->DataType);
    }
}

// Encodes a tree as it stands, so a test can alter classes or properties and still hand the reader
// a properly framed record. What is then refused is the content.
QByteArray OsRecord(const TStreamObject& tree) {
    TMemoryStream stream;
    TComponentWriter(stream).WriteRecord(tree);
    return stream.Bytes();
}

} // namespace

TEST_F(ObjectStreamTest, EveryDrawCommandClassRoundTripsOnAPage) {
    const std::unique_ptr<TrpPage> page = OsSamplePage();
    const QByteArray bytes = PageRecordBytes(*page);
    // The record opens with the signature TPF0, then the class name as a short string: a length
    // byte of 7 and the seven letters of TrpPage. The hex escape ends at the T, which is no hex
    // digit.
    EXPECT_TRUE(bytes.startsWith("TPF0\x07TrpPage"));
    TComponentReader reader(bytes);
    const std::unique_ptr<TrpPage> back = ReadPageRecord(reader);
    // Nothing may remain, or the reader would have stopped before the end of the record.
    EXPECT_EQ(reader.BytesLeft(), 0);
    OsExpectSamePage(*page, *back);
    // The cast succeeds only if the reader made an object of the right class, and the values are
    // then checked one by one, independently of IsEqual.
    const auto* var = dynamic_cast<const TrpDrawVar*>(back->GetDrawCommand(1));
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->VarType, vtPageSetDesc);
    const auto* variable = dynamic_cast<const TrpDrawVariable*>(back->GetDrawCommand(3));
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(variable->LookAheadKey, QStringLiteral("Total"));
    EXPECT_EQ(variable->LookAheadSequence, 4);
    const auto* image = dynamic_cast<const TrpDrawImage*>(back->GetDrawCommand(6));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Picture.Width(), 4);
    EXPECT_EQ(image->Picture.Height(), 3);
    const auto* outline = dynamic_cast<const TrpOutlineDrawCommand*>(back->GetOutlineDrawCommand());
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->RootNode()->OutlineChild(0)->OutlineChild(0)->PageReference, 2);
    // Written again, the same bytes; the same as the tree of the page written; without the
    // outline, the same less the outline command.
    EXPECT_EQ(PageRecordBytes(*back), bytes);
    // Writing a page directly and writing its tree must give identical bytes; other tests rely on
    // this when they build their records from trees.
    TMemoryStream tree;
    TComponentWriter(tree).WriteRecord(StreamObjectOf(*page));
    EXPECT_EQ(tree.Bytes(), bytes);
    TStreamObject withoutOutline = StreamObjectOf(*page);
    // Taking the outline out of the tree gives the expected result for WritePageRecord with its
    // last argument false.
    std::erase_if(withoutOutline.Children,
                  [](const TStreamObject& c) { return c.ClassName == "TrpOutlineDrawCommand"; });
    TMemoryStream lessTree, less;
    TComponentWriter(lessTree).WriteRecord(withoutOutline);
    WritePageRecord(less, *page, false);
    EXPECT_EQ(less.Bytes(), lessTree.Bytes());
    // Guards the comparison above: had the erase matched no child and the flag been ignored, both
    // streams would be equal but of full size.
    EXPECT_LT(less.Size(), tree.Size());
}

// Defaults are not stored, enumerations are identifiers and the page's set-up is stored in place.
TEST_F(ObjectStreamTest, StoredPropertiesAndTheirForms) {
    const std::unique_ptr<TrpPage> page = OsSamplePage();
    const TStreamObject tree = StreamObjectOf(*page);
    // Property gives null for a name that is not stored, so a null result is the test for absence.
    // The lines below dereference the result and so rely on the sample having set a non-default
    // value.
    EXPECT_EQ(tree.Property("Calculation"), nullptr);
    EXPECT_EQ(tree.Property("PassSetting")->Type, TValueType::Ident);
    EXPECT_EQ(tree.Property("PassSetting")->Bytes, QByteArray("psTwoPass"));
    // Properties of the owned printer set-up sit in the page's own list under a dotted name, not
    // in a child object.
    EXPECT_EQ(tree.Property("PrinterSetup.Copies")->Integer, 3);
    EXPECT_EQ(tree.Property("PrinterSetup.mmMarginBottom")->Integer, 4000);
    EXPECT_EQ(tree.Property("PrintDateTime")->Type, TValueType::Date);
    EXPECT_EQ(tree.Property("DocumentName")->Type, TValueType::Utf8String);
    const TStreamObject& text = tree.Children.at(0);
    EXPECT_EQ(text.Property("Font.Style")->Names, (QList<QByteArray>{"fsBold", "fsStrikeOut"}));
    EXPECT_EQ(text.Property("TextAlignment")->Bytes, QByteArray("taFullJustified"));
    EXPECT_EQ(text.Property("WrappedText")->Items.size(), 2u);
    EXPECT_EQ(text.Property("Alignment"), nullptr); // read, never written
    EXPECT_EQ(text.Property("Transparent"), nullptr);
    EXPECT_EQ(tree.Children.at(5).Property("Weight")->Type, TValueType::Single);
}

TEST_F(ObjectStreamTest, TheOlderAlignmentIsRead) {
    TStreamObject tree = StreamObjectOf(*OsSamplePage());
    TStreamObject& text = tree.Children.at(0);
    // TextAlignment has to go first, so that the older property alone decides the result. Its
    // value also has another spelling: taCenter in the stream becomes taCentered in the command.
    std::erase_if(text.Properties, [](const TStreamProperty& p) { return p.Name == "TextAlignment"; });
    text.Properties.push_back({"Alignment", TStreamValue::OfIdent("taCenter")});
    TComponentReader reader(OsRecord(tree));
    const std::unique_ptr<TrpPage> page = ReadPageRecord(reader);
    EXPECT_EQ(static_cast<const TrpDrawText*>(page->GetDrawCommand(0))->TextAlignment(), taCentered);
}

// What a record must not hold is refused with the class or property named, and nothing is made.
TEST_F(ObjectStreamTest, DamagedRecordsAreRefused) {
    const TStreamObject sample = StreamObjectOf(*OsSamplePage());
    // One way to spoil the sample: a label for the trace, the change made to a copy of the tree,
    // and a part of the message expected.
    struct Case {
        const char* what;
        std::function<void(TStreamObject&)> damage;
        const char* message;
    };
    const Case cases[] = {
        {"unknown class", [](TStreamObject& t) { t.Children[0].ClassName = "TrpDrawNothing"; },
         "Unknown class TrpDrawNothing"},
        {"abstract class", [](TStreamObject& t) { t.Children[0].ClassName = "TrpDrawCommand"; },
         "Unknown class TrpDrawCommand"},
        {"a command at the top", [](TStreamObject& t) { t = t.Children[0]; },
         "The class TrpDrawText cannot start a record"},
        {"a page in a page",
         [](TStreamObject& t) {
             t.Children.push_back(TStreamObject{0, 0, "TrpPage", {}, {}, {}});
         },
         "The class TrpPage cannot stand in a TrpPage"},
        {"unknown property",
         [](TStreamObject& t) {
             t.Children[0].Properties.push_back({"Colour", TStreamValue::OfInteger(1)});
         },
         "Unknown property \"Colour\" of TrpDrawText"},
        {"unknown owned property",
         [](TStreamObject& t) {
             t.Properties.push_back({"PrinterSetup.Tray", TStreamValue::OfInteger(1)});
         },
         "Unknown property \"PrinterSetup.Tray\" of TrpPage"},
        {"text for an integer",
         [](TStreamObject& t) {
             // The text "3" looks like a number but is not converted; the type of the stored value
             // decides.
             t.Properties.push_back({"PageNo", TStreamValue::OfText(QStringLiteral("3"))});
         },
         "Wrong value for the property \"PageNo\" of TrpPage"},
        {"a real too large for an integer",
         [](TStreamObject& t) {
             // 6.1e28 lies far beyond even a 64-bit integer, whose limit is about 9.2e18. The
             // message has to quote the number.
             t.Properties.push_back({"PageNo", TStreamValue::OfReal(6.1e28)});
         },
         "Wrong value for the property \"PageNo\" of TrpPage: 6.1e+28 is not an integer"},
        {"a real beyond the integer's range",
         [](TStreamObject& t) {
             // 3.0e9 would fit a 64-bit integer but exceeds 2147483647, the 32-bit limit, so a
             // check against the wider range alone would let it through.
             t.Properties.push_back({"PageNo", TStreamValue::OfReal(3.0e9)});
         },
         "Wrong value for the property \"PageNo\" of TrpPage"},
        {"unknown enumeration value",
         [](TStreamObject& t) {
             // The sample already stores a valid PassSetting, so this adds a second entry of the
             // same name; the later one must be checked as well.
             t.Properties.push_back({"PassSetting", TStreamValue::OfIdent("psThreePass")});
         },
         "\"psThreePass\" is no value of TrpPassSettingType"},
        {"bad font style",
         [](TStreamObject& t) {
             t.Children[0].Properties.push_back({"Font.Style", TStreamValue::OfSet({"fsShadow"})});
         },
         "\"fsShadow\" is no font style"},
        {"lines of numbers",
         [](TStreamObject& t) {
             // The value is a list, as the property wants, but its item is an integer and not
             // text, so the items' types have to be checked too.
             TStreamValue list;
             list.Type = TValueType::List;
             list.Items.push_back(TStreamValue::OfInteger(1));
             t.Children[0].Properties.push_back({"WrappedText", list});
         },
         "a list of lines expected"},
        {"a second outline", [](TStreamObject& t) { t.Children.push_back(t.Children.back()); },
         "A TrpPage refused its TrpOutlineDrawCommand"},
        {"two roots in an outline",
         [](TStreamObject& t) { t.Children.back().Children.push_back(t.Children.back().Children[0]); },
         "an outline has one root node"},
        {"a node on the page", [](TStreamObject& t) { t.Children.push_back(t.Children.back().Children[0]); },
         "The class TrpOutlineNode cannot stand in a TrpPage"},
        {"a damaged rich text",
         [](TStreamObject& t) {
             // Child 8 is the rich text command. Dropping the last three bytes leaves the stream
             // truncated while the record around it stays well formed.
             for (TStreamProperty& p : t.Children[8].Properties)
                 if (p.Name == "RTFStream") p.Value.Bytes.chop(3);
         },
         "a damaged rich text stream"},
        {"a picture of no kind",
         [](TStreamObject& t) {
             // Child 6 is the image. The value keeps its type and just its content changes, so the
             // refusal has to come from decoding the picture.
             for (TStreamProperty& p : t.Children[6].Properties)
                 if (p.Name == "Picture") p.Value.Bytes = "garbage";
         },
         "no picture"},
        {"a read-only property",
         [](TStreamObject& t) {
             t.Properties.push_back({"Name", TStreamValue::OfText(QStringLiteral("x"))});
         },
         "Unknown property \"Name\" of TrpPage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages its own copy, so one change cannot leak into the next.
        TStreamObject tree = sample;
        c.damage(tree);
        TComponentReader reader(OsRecord(tree));
        try {
            (void)ReadPageRecord(reader);
            // Reached when the read did not throw. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "read";
        } catch (const EComponentStreamError& e) {
            // A match of part of the text is enough, so the message may say more around it.
            // Exceptions of other types are not caught here and end the test as a failure.
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message))) << e.what();
        }
    }
}

// What the writer writes the reader takes, however many objects stand side by side: a page of
// 25,000 commands, an outline whose root holds 12,001 groups and one of them 11,000 pages (a
// run's whole outline on its last page).
TEST_F(ObjectStreamTest, APageReadsBackWithAsManyCommandsAndNodesAsItWasWrittenWith) {
    const std::unique_ptr<TrpPage> page = OsSamplePage();
    for (int i = 0; i < 25000; ++i) {
        auto* line = new TrpDrawLine;
        // A different Top for each line lets the comparison notice commands that changed places.
        line->Top = i;
        page->AddDrawCommand(line);
    }
    auto root = std::make_shared<TrpOutlineNode>();
    root->NodeType = ntRoot;
    for (int i = 0; i < 12001; ++i) {
        auto* group = new TrpOutlineNode;
        group->NodeType = ntGroup;
        // The number is padded to five digits, so group 7 is C00007 and the last one C12000; each
        // caption is unique.
        group->Caption = QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0'));
        group->SetParent(root.get());
    }
    for (int i = 0; i < 11000; ++i) {
        auto* pageNode = new TrpOutlineNode;
        pageNode->NodeType = ntPage;
        pageNode->PageReference = i + 1;
        // The 11,000 pages go under the group at index 1, giving one wide level inside another.
        pageNode->SetParent(root->OutlineChild(1));
    }
    auto* outline = dynamic_cast<TrpOutlineDrawCommand*>(page->GetOutlineDrawCommand());
    ASSERT_NE(outline, nullptr);
    // Replaces the sample's small outline in the command already on the page, as a page takes one
    // outline command.
    outline->SetRootNode(root);
    TComponentReader reader(PageRecordBytes(*page));
    const std::unique_ptr<TrpPage> back = ReadPageRecord(reader);
    EXPECT_EQ(reader.BytesLeft(), 0);
    OsExpectSamePage(*page, *back);
    const auto* read = dynamic_cast<const TrpOutlineDrawCommand*>(back->GetOutlineDrawCommand());
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->RootNode()->SameAs(*root));
    // The counts are also given as plain numbers, so the check does not rest on SameAs alone.
    EXPECT_EQ(read->RootNode()->ChildCount(), 12001);
    EXPECT_EQ(read->RootNode()->OutlineChild(1)->ChildCount(), 11000);
}

// Reading ahead in an object's properties: a component's name by its reference, found before the
// properties that precede it and the reader left where it stood; integers, reals cut.
TEST_F(ObjectStreamTest, ReadingAheadInAnObjectsProperties) {
    TStreamObject tree;
    tree.ClassName = "TrpReport";
    tree.Name = "rpReport1";
    // Order counts here: Left and Lines, of other value types, must be skipped to reach
    // DataPipeline, and its value has a form name in front that the lookup has to drop.
    tree.Properties = {{"Left", TStreamValue::OfInteger(3)},
                       {"Lines", TStreamValue::OfText(QStringLiteral("a"))},
                       {"DataPipeline", TStreamValue::OfIdent("Form1.plCustomers")},
                       {"MasterDataPipeline", TStreamValue::OfIdent("plOrders")},
                       {"Ratio", TStreamValue::OfReal(2.9)},
                       {"Huge", TStreamValue::OfReal(-1.0e30)}};
    TMemoryStream stream;
    TComponentWriter(stream).WriteRecord(tree);
    TComponentReader reader(stream.Bytes());
    // Signature, prefix, class name and object name must be read in this order; the reader then
    // stands at the first property.
    reader.ReadSignature();
    int64_t childPos = 0;
    reader.ReadPrefix(childPos);
    EXPECT_EQ(reader.ReadShortString(), QByteArray("TrpReport"));
    EXPECT_EQ(reader.ReadShortString(), QByteArray("rpReport1"));
    // Start of the property list. The lookups below must leave the reader here, and a second
    // reader is opened here later.
    const qsizetype at = reader.Position();
    EXPECT_EQ(ReadComponentName(reader, "DataPipeline"), QStringLiteral("plCustomers"));
    // Property names match regardless of case.
    EXPECT_EQ(ReadComponentName(reader, "masterdatapipeline"), QStringLiteral("plOrders"));
    EXPECT_EQ(ReadComponentName(reader, "Left"), QString());    // no identifier
    EXPECT_EQ(ReadComponentName(reader, "Missing"), QString()); // not there
    EXPECT_EQ(reader.Position(), at);

    // Unlike ReadComponentName, a successful search leaves the reader at the value, ready to be
    // read. Left, Ratio and Huge are asked for in their stored order, as each search goes on from
    // where the last read ended.
    ASSERT_TRUE(FindStreamProperty(reader, "Left"));
    EXPECT_EQ(ReadIntegerValue(reader), 3);
    ASSERT_TRUE(FindStreamProperty(reader, "ratio"));
    // 2.9 is cut to 2, not rounded to 3.
    EXPECT_EQ(ReadIntegerValue(reader), 2);
    ASSERT_TRUE(FindStreamProperty(reader, "Huge"));
    // -1.0e30 is below the smallest 64-bit integer, about -9.2e18, so it must throw and not give a
    // meaningless number.
    EXPECT_THROW(ReadIntegerValue(reader), EComponentStreamError);
    // A fresh reader placed directly at the properties. A search that fails runs through the list
    // and stops at its end, which EndOfList confirms.
    TComponentReader again(stream.Bytes(), at);
    EXPECT_FALSE(FindStreamProperty(again, "Nothing"));
    EXPECT_TRUE(again.EndOfList());
}
