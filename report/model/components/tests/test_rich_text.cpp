// Rich text components: fields merged into "<FIELD>" markers, a stretching rich text split
// over pages (no character printed twice or lost), its cache record, and the database rich
// text's field, event and unreadable field.

#include "DrawRichText.h"
#include "EngineTexts.h"
#include "PageCache.h"
#include "ReportModelKit.h"
#include "ReportTestKit.h"
#include "RichEdit.h"
#include "ReportErrors.h"
#include "RichText.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

// The body goes in unescaped, so callers may pass RTF control words, but its braces must balance.
// \fs20 counts half points, which makes the text 10 points high.
QByteArray Rtf(const QByteArray& body) {
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Liberation Mono;}}\\pard\\f0\\fs20 " + body + "}";
}

TEST(RichTextMerge, MarkersTakeTheFieldsOfTheRow) {
    struct TCase {
        const char* text;
        const char* name;
        const char* merged;
    };
    // A marker matches a field name in any case, or its alias; one that matches nothing stays as
    // typed. In "<<NAME>>" the inner marker alone is replaced, so the outer signs remain around
    // "Rossi". CITY is "Bari" in every case.
    const TCase cases[] = {
        {"Dear <NAME>,", "Rossi", "Dear Rossi,"},
        {"Dear <name> of <CITY>", "Rossi", "Dear Rossi of Bari"},
        {"<NOFIELD> stays, <NAME> goes", "Rossi", "<NOFIELD> stays, Rossi goes"},
        {"Dear <NAME>,", "<NAME> & <CITY>", "Dear <NAME> & <CITY>,"},  // a value is not merged again
        {"a > b <NAME>", "Rossi", "a > b Rossi"},
        {"<<NAME>>", "Rossi", "<Rossi>"},
        {"open <NAME", "Rossi", "open <NAME"},
        {"<Town>: <NAME>", "Rossi", "Bari: Rossi"},                     // a field alias
        {"lines <NAME>!", "one\r\ntwo", "lines one\r\ntwo!"},
    };
    for (const TCase& c : cases) {
        TrpOwner owner;
        TrpTestPipeline pipeline(&owner, {"NAME", "CITY"}, {{QString::fromUtf8(c.name), QStringLiteral("Bari")}});
        pipeline.SetAutoCreateFields(true);
        pipeline.Open();
        // Although CITY gets the alias Town here, the "<CITY>" case must still find it by its
        // field name.
        if (TrpField* city = pipeline.FindFieldByName(QStringLiteral("CITY"))) city->SetFieldAlias(QStringLiteral("Town"));
        TRichEditEx richEdit;
        // The text sits in a bold group, so that the check of the format below has something to
        // lose.
        richEdit.SetRtf(Rtf(QByteArray("{\\b ") + c.text + "}"));
        TrpCustomRichText::MergeFields(richEdit, pipeline);
        EXPECT_EQ(richEdit.Text(), QString::fromUtf8(c.merged)) << c.text;
        // One character is enough to read the format. In the "<Town>" case it is the "B" of
        // "Bari", which tests the format of merged text; in the others it is text that was there
        // before.
        richEdit.SetSelection(0, 1);
        EXPECT_TRUE(richEdit.SelAttributes().Bold()) << "the text keeps its format";
    }
}

// Laying rich text out takes fonts, and fonts a GUI application.
class RichTextComponents : public TBandTest {
protected:
    // In thousandths of a millimetre, like the other positions: 26.35 mm.
    static constexpr int AreaTop = 26350;
    // QGuiApplication keeps references to argc and argv, so both are static and outlive it. If an
    // application already exists, App stays empty and TearDown leaves that one alone.
    void SetUp() override {
        static int argc = 1;
        static char name[] = "printing_tests";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance()) App = std::make_unique<QGuiApplication>(argc, argv);
        TBandTest::SetUp();
    }
    // Reverse order of SetUp: the application goes last, after the base fixture has been torn
    // down.
    void TearDown() override {
        TBandTest::TearDown();
        App.reset();
    }
    std::unique_ptr<QGuiApplication> App;
    // Puts the band at the start of a new page, with the room between top and pageBottom free.
    // Only the band is reset: where a split text goes on is kept in the component itself.
    void SetPage(int top, int pageBottom) {
        Band->SetPrintPosRect(QRect(QPoint(6350, top), QPoint(203650, pageBottom)));
        Band->SetCurrentPosition(top);
        Band->SetPageBottom(pageBottom);
        Band->SetSpaceUsed(0);
        Band->SetOverFlow(false);
        Band->SetPartialGeneration(false);
        Band->SetPartialAdjustment(0);
        Band->SetMaxStretchable(nullptr);
    }
    // Lays the component out once on the page prepared by SetPage. DrawComponent is set only when
    // the component starts; on a continuation it keeps what Init and the page before left.
    static void Pass(TrpComponent* component) {
        component->Init();
        if (!component->OverFlow) component->DrawComponent = true;
        component->Generate();
    }
    // The draw command of the page just laid out.
    static std::unique_ptr<TrpDrawRichText> Command(TrpCustomRichText& rich) {
        // The loops below take the command before UpdateDrawState, while the component still
        // describes the page just laid out.
        auto command = std::make_unique<TrpDrawRichText>();
        rich.PropertiesToDrawCommand(*command);
        return command;
    }
};

TEST_F(RichTextComponents, StretchingTextSplitsOverPagesLosingNothing) {
    QByteArray body;
    for (int paragraph = 0; paragraph < 6; ++paragraph) {
        body += "{\\i Part " + QByteArray::number(paragraph) + "} ";
        for (int word = 0; word < 30; ++word) body += "tap" + QByteArray::number(word) + " ";
        body += "\\par ";
    }
    auto* rich = Place<TrpRichText>(Band.get(), 0, 0, 60000, 5000);
    rich->SetStretch(true);
    rich->SetRichText(QString::fromLatin1(Rtf(body)));
    // Taken before the first pass, as the whole text that the pages must add up to.
    const QString all = rich->RichEdit().CharRange(0, rich->RichEdit().TextLength());
    QString printed;
    int pages = 0;
    // OverFlow says something only after a pass, so the first round runs regardless; later ones
    // run while text is left over.
    for (bool first = true; first || rich->OverFlow; first = false) {
        SetPage(AreaTop, AreaTop + 40000); // 4 cm a page
        Pass(rich);
        const auto drawn = Command(*rich);
        const TrpDrawRichText& command = *drawn;
        // Positions count from 0, so the length printed so far is also the next start: after
        // characters 0 to 99 the next page must begin at 100. A gap or a repeat fails here.
        ASSERT_EQ(command.StartCharPos, printed.size()) << "page " << pages;
        // EndCharPos is the last character printed, not the one after it, hence the + 1.
        printed += rich->RichEdit().CharRange(command.StartCharPos, command.EndCharPos - command.StartCharPos + 1);
        EXPECT_LE(rich->SpaceUsed(), 40000);
        EXPECT_EQ(rich->OverFlow, !rich->GenerationComplete);
        rich->UpdateDrawState();
        // Stops a text that never finishes from looping forever.
        ASSERT_LT(++pages, 20);
    }
    // With three pages at least one both begins and ends inside the text.
    EXPECT_GE(pages, 3);
    EXPECT_EQ(printed, all);
    // The last page takes the height of its lines only.
    EXPECT_LT(rich->SpaceUsed(), 40000);
}

TEST_F(RichTextComponents, MailMergeTakesTheReportsRow) {
    UseReport();
    TrpTestPipeline pipeline(&Form, {"NAME"}, {{QStringLiteral("Rossi")}});
    pipeline.Open();
    // The component has no pipeline of its own; the merge has to find the row through the report.
    Report->SetDataPipeline(&pipeline);
    auto* rich = Place<TrpRichText>(Band.get(), 0, 0, 60000, 20000);
    rich->SetRichText(QString::fromLatin1(Rtf("Dear <NAME>, <NOFIELD>")));
    rich->SetMailMerge(true);
    SetPage(AreaTop, 280000);
    Pass(rich);
    EXPECT_EQ(Command(*rich)->PlainText(), QStringLiteral("Dear Rossi, <NOFIELD>"));
    EXPECT_EQ(rich->PlainText(), QStringLiteral("Dear <NAME>, <NOFIELD>")) << "the component keeps its markers";
    // The pipeline is local to the test while the report belongs to the fixture, so it is detached
    // before it goes.
    Report->SetDataPipeline(nullptr);
}

TEST_F(RichTextComponents, AContinuedTextIsReadWrittenAndMergedOnce) {
    // Page after page, the draw commands share the one RTF the model was written to, a database
    // rich text does not read its unchanged field's text again, and a merged text goes on with
    // what was merged for its record: nothing costs the whole text again for each page.
    UseReport();
    QByteArray body;
    for (int i = 0; i < 60; ++i)
        body += "Dear <NAME> number " + QByteArray::number(i) + "\\par ";
    TrpTestPipeline pipeline(&Form, {"NAME", "BODY"},
                             {{QStringLiteral("Rossi"), QString::fromLatin1(Rtf(body))}});
    pipeline.Open();
    Report->SetDataPipeline(&pipeline);
    auto* merged = Place<TrpRichText>(Band.get(), 0, 0, 60000, 5000);
    merged->SetRichText(QString::fromLatin1(Rtf(body)));
    merged->SetMailMerge(true);
    auto* field = Place<TrpDBRichText>(Band.get(), 100000, 0, 60000, 5000);
    field->SetDataPipeline(&pipeline);
    // The field holds the same RTF, but mail merge is not set on this one, so its markers are
    // expected in print as they stand.
    field->SetDataField(QStringLiteral("BODY"));
    for (TrpCustomRichText* rich :
         {static_cast<TrpCustomRichText*>(merged), static_cast<TrpCustomRichText*>(field)}) {
        SCOPED_TRACE(rich->ClassName().toStdString());
        rich->SetStretch(true);
        QString printed;
        QByteArray firstStream;
        quint64 revision = 0;
        int pages = 0;
        for (bool first = true; first || rich->OverFlow; first = false) {
            SetPage(AreaTop, AreaTop + 20000);
            Pass(rich);
            const auto command = Command(*rich);
            printed += command->PlainText();
            if (first) {
                // Copying a QByteArray shares its buffer. isSharedWith below therefore fails for a
                // stream written anew, even one with equal bytes.
                firstStream = command->RichTextStream;
                // Read after the first pass, so loading and merging are already counted; any later
                // change to the text would show as another revision.
                revision = rich->RichEdit().Revision();
            }
            EXPECT_TRUE(command->RichTextStream.isSharedWith(firstStream)) << "page " << pages;
            EXPECT_EQ(rich->RichEdit().Revision(), revision) << "page " << pages;
            rich->UpdateDrawState();
            ASSERT_LT(++pages, 100);
        }
        EXPECT_GE(pages, 3);
        QString expected;
        for (int i = 0; i < 60; ++i)
            expected += (rich == merged ? QStringLiteral("Dear Rossi number %1\n")
                                        : QStringLiteral("Dear <NAME> number %1\n"))
                            .arg(i);
        EXPECT_EQ(printed, expected);
    }
    Report->SetDataPipeline(nullptr);
}

TEST_F(RichTextComponents, CacheRecordHoldsItsTwentyBytes) {
    auto* rich = Place<TrpRichText>(Band.get());
    EXPECT_EQ(rich->CacheRecordSize, 20);
    // All values differ from those set before RestorePage, and the three numbers differ from each
    // other, so a field left out or swapped shows.
    rich->DrawComponent = rich->ShiftersStarted = rich->KeptTogether = rich->OverFlow = rich->PartialGeneration = true;
    rich->FirstIncompleteShifter = 7;
    rich->StartCharPos = 1234;
    rich->EndCharPos = 56789;
    TrpCacheManager manager(nullptr);
    manager.BuildFromList({rich});
    manager.SavePage(1);
    // Wiped after saving: what the checks find can then come only from the record.
    rich->DrawComponent = rich->ShiftersStarted = rich->KeptTogether = rich->OverFlow = rich->PartialGeneration = false;
    rich->FirstIncompleteShifter = rich->StartCharPos = rich->EndCharPos = 0;
    manager.RestorePage(1);
    EXPECT_TRUE(rich->DrawComponent && rich->ShiftersStarted && rich->KeptTogether && rich->OverFlow &&
                rich->PartialGeneration);
    EXPECT_EQ(rich->FirstIncompleteShifter, 7);
    EXPECT_EQ(rich->StartCharPos, 1234);
    EXPECT_EQ(rich->EndCharPos, 56789);
}

TEST_F(RichTextComponents, DatabaseRichTextReadsItsFieldOrSaysItCannot) {
    TrpTestPipeline pipeline(&Form, {"BODY"}, {{QString::fromLatin1(Rtf("{\\b from} the field"))}});
    pipeline.Open();
    auto* rich = Place<TrpDBRichText>(Band.get());
    rich->SetDataPipeline(&pipeline);
    rich->SetDataField(QStringLiteral("BODY"));
    // Called for its effect, not its result: it brings the field's text into the component, where
    // PlainText finds it.
    rich->RichText();
    EXPECT_EQ(rich->PlainText(), QStringLiteral("from the field"));
    // A field of plain text keeps characters that no code page holds.
    TrpTestPipeline plain(&Form, {"BODY"}, {{QStringLiteral("Cost 5 \u20ac, \u0416")}});
    plain.Open();
    rich->SetDataPipeline(&plain);
    rich->RichText();
    EXPECT_EQ(rich->PlainText(), QStringLiteral("Cost 5 \u20ac, \u0416"));
    // Back to a field with readable text, so "given" below proves that the event wins over it.
    rich->SetDataPipeline(&pipeline);

    // The event gives the text first.
    rich->OnGetRichText = [](TrpDBRichText*, QString& text) { text = QStringLiteral("given"); };
    rich->RichText();
    EXPECT_EQ(rich->PlainText(), QStringLiteral("given"));
    rich->OnGetRichText = nullptr;

    rich->SetAutoDisplay(false);
    EXPECT_EQ(rich->PlainText(), QString());

    TFailingPipeline failing(&Form, {"BODY"}, {{QString()}});
    failing.Open();
    // Display goes back on first, since with it off the text is empty and no message could be
    // seen.
    rich->SetAutoDisplay(true);
    rich->SetDataPipeline(&failing);
    rich->RichText();
    // A field that cannot be read does not stop the run: the message stands in place of the text.
    EXPECT_EQ(rich->PlainText(), GetEngineMessage(414));
    // Pins the wording too, as the check above compares the message only with itself.
    EXPECT_EQ(GetEngineMessage(414), QStringLiteral("Cannot load the rich text from its field."));
}

} // namespace
