// Editing one cable on a sheet: the cable dialog with its undo records and length label, the
// replacement by another article, the line style, the label's offset, the sheet scale and the
// deletion of a cable with its figures.

#include "FoglioKit.h"

#include "CavoEdit.h"
#include "Localizzazione.h"
#include "OndaError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

using namespace sheetkit;

namespace {

// Fixture with one sheet on which devices SRC and TAP are joined by an RG6 cable of length 10. Its
// path holds seven figures in order: port, segment, node, segment, node, segment, port. Tests rely
// on these positions, for example Path[2] as a node and Path[3] as the middle segment, so another
// node in the constructor would shift them.
class CableEditTest : public ::testing::Test {
protected:
    CableEditTest() : Sheet(std::make_unique<TFoglio>(Project, nullptr, nullptr, &Factory)) {
        Source = &Place(Project, *Sheet, QStringLiteral("SRC"), 100, 300);
        Tap = &Place(Project, *Sheet, QStringLiteral("TAP"), 700, 300);
        // The two inner nodes give a horizontal run, a short vertical step from 325 to 330 and a
        // second horizontal run. The drawn length checked in the scale test is built from these
        // coordinates.
        Cable = &Join(Project, *Sheet, Source->Points->Item(0), Tap->Points->Item(0), QStringLiteral("RG6"),
                      10, {{400, 325}, {400, 330}});
    }

    TKitDrawing& Drawing() { return DrawingOf(*Sheet); }
    // Queues the reply before the dialog opens, so it has to be called ahead of the edit that
    // asks. The fill function changes the form as a user would, and the result decides whether it
    // counts as OK or Cancel.
    void Answer(std::function<void(TCableParamsForm&)> fill, int result = ModalResultOk) {
        Environment.UI.UI.AnswerForm<TCableParamsForm>(result, std::move(fill));
    }
    // An answer that sets the length only.
    void AnswerLength(double length, int result = ModalResultOk) {
        Answer([length](TCableParamsForm& f) { f.Length = length; }, result);
    }
    // Gives the form as the code offered it, before the queued answer was filled in. That is why a
    // test can answer 25 and still read 0 here.
    const TCableParamsForm& LastCableForm() { return Environment.UI.UI.FormRequest<TCableParamsForm>(); }
    // The sheet's record: every device and cable with its label and style.
    QByteArray SheetRecord() {
        // Comparing the saved bytes before and after an edit shows a change in any stored value,
        // without naming each field in the test.
        TMemoryStream out;
        Sheet->SaveToStream(out);
        return out.Bytes();
    }
    const TUIRequest& LastRequest() { return Environment.UI.UI.Requests().back(); }
    // The centre of the label's text frame.
    TPoint LabelCentre() {
        const TRect box = ExtentOf(Cable->Label->TextFigure->Figure());
        return {(box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2};
    }

    // The order of these members matters: Sheet is built from Project and the address of Factory,
    // so both must be constructed before it and destroyed after it.
    TSheetEnvironment Environment;
    TSheetProject Project;
    TKitFactory Factory;
    std::unique_ptr<TFoglio> Sheet;
    TDispositivo* Source = nullptr;
    TDispositivo* Tap = nullptr;
    TCavo* Cable = nullptr;
};

TEST(CableLengthText, LengthWithAtMostTwoDecimalsInTheUsersFormat) {
    TSheetEnvironment environment;
    // The cases fix the format: a decimal comma, no trailing zeros (25 gives 25m), no thousands
    // separator (1234.5 gives 1234,5m), and rounding to two decimals, where 0.005 goes up to 0,01.
    const struct {
        double Length;
        const char* Text;
    } cases[] = {{12.5, "12,5m"}, {25, "25m"},         {3.14159, "3,14m"},
                 {0, "0m"},       {1234.5, "1234,5m"}, {0.005, "0,01m"}};
    for (const auto& c : cases)
        EXPECT_EQ(CavoEdit::LengthText(c.Length), QString::fromUtf8(c.Text)) << c.Length;
}

TEST_F(CableEditTest, NewCableGetsItsLengthLabelThatFollowsTheLengthUntilTheUserChangesIt) {
    // Puts the cable in the state of one just drawn: no length and not yet valid. The last
    // argument of EditProperties is 0 for this case and 1 in the later edits of the same cable.
    Cable->Length = TCavo::LengthNotEntered;
    Cable->Valid = false;
    AnswerLength(25);
    // Null is returned here for an accepted edit, and in later tests also for a cancelled, invalid
    // or read-only one. It can't tell success from refusal, so the cable's own values are checked
    // as well.
    EXPECT_EQ(CavoEdit::EditProperties(*Sheet, *Cable, 0), nullptr);
    EXPECT_EQ(LastRequest().Text, QStringLiteral("Tfm_params_cavo"));
    EXPECT_EQ(LastCableForm().Length, 0); // never entered: offered as 0
    EXPECT_EQ(LastCableForm().CableArticles.size(), 3u);
    EXPECT_EQ(Cable->Length, 25);
    EXPECT_TRUE(Cable->Valid);
    ASSERT_TRUE(Cable->Label);
    EXPECT_EQ(Cable->Label->GetText(), QStringLiteral("25m"));
    // The whole log is compared, so the order counts: the style change is recorded before the
    // label, and a first label is reported as inserted, not as changed.
    EXPECT_EQ(Project.Log, (std::vector<QString>{QStringLiteral("CableStyleChanged TCavoCoassiale"),
                                                 QStringLiteral("LabelInserted TCavoCoassiale")}));
    EXPECT_TRUE(Project.Modified);
    EXPECT_TRUE(Project.Invalid);

    Project.Log.clear();
    AnswerLength(30);
    CavoEdit::EditProperties(*Sheet, *Cable, 1);
    // The label still carries the text made for 25, so the new length rewrites it from 25m to 30m.
    EXPECT_EQ(Cable->Label->GetText(), QStringLiteral("30m"));
    EXPECT_EQ(Project.Log.back(), QStringLiteral("LabelChanged TEtichetta"));

    // Stands for a text typed by the user. The next edit must store 35.5 as the length and yet
    // leave this text alone.
    Cable->Label->SetText(QStringLiteral("Dorsale"));
    AnswerLength(35.5);
    CavoEdit::EditProperties(*Sheet, *Cable, 1);
    EXPECT_EQ(Cable->Length, 35.5);
    EXPECT_EQ(Cable->Label->GetText(), QStringLiteral("Dorsale"));
}

TEST_F(CableEditTest, ExistingCableWithoutLabelGetsNoneAndSettingsCanRefuseIt) {
    AnswerLength(12);
    // The fixture's cable has no label. With 1 as the last argument an accepted length doesn't
    // create one, so a label that a user removed isn't brought back by a later edit.
    CavoEdit::EditProperties(*Sheet, *Cable, 1);
    EXPECT_FALSE(Cable->Label);
    // The call below passes 0, the value that produced a label in the test above, so here the
    // setting is what prevents it.
    Environment.Settings.InsertLabelCable = false;
    AnswerLength(12);
    CavoEdit::EditProperties(*Sheet, *Cable, 0);
    EXPECT_FALSE(Cable->Label);
}

TEST_F(CableEditTest, CancelledDialogChangesNothing) {
    Cable->Length = TCavo::LengthNotEntered;
    Cable->Valid = false;
    // Cleared after the set-up, so that the check at the end sees only what this dialog did.
    Project.Modified = false;
    // The form is filled with new values and then cancelled. This would show an edit that copies
    // the values before looking at the dialog's result.
    Answer(
        [](TCableParamsForm& f) {
            f.Length = 25;
            f.PenColor = 255;
        },
        ModalResultCancel);
    EXPECT_EQ(CavoEdit::EditProperties(*Sheet, *Cable, 0), nullptr);
    EXPECT_EQ(Cable->Length, TCavo::LengthNotEntered);
    EXPECT_FALSE(Cable->Valid);
    EXPECT_FALSE(Cable->Label);
    EXPECT_NE(Cable->PenColor, 255);
    EXPECT_TRUE(Project.Log.empty());
    EXPECT_FALSE(Project.Modified);
}

TEST_F(CableEditTest, ACancelledOrRefusedAnswerLeavesTheSheetAsItWas) {
    // The cable needs a label here, so that a label text rewritten by a refused answer would show
    // up in the compared record.
    CavoEdit::CreateLengthLabel(*Cable, LabelFont(), slText, *Sheet->Drawing());
    struct TCase {
        const char* Name;
        int Result;
        std::function<void(TCableParamsForm&)> Answer;
        // Separates two kinds of refusal: where it is true the edit throws EOndaError with message
        // 113, and otherwise it returns null without an error.
        bool Raises113; // another article the project does not have
    };
    // The two non-finite lengths need their own cases. Every ordered comparison with NaN is false,
    // so a test for "less than 0" lets it through, and infinity isn't negative either.
    const TCase cases[] = {
        {"cancelled", ModalResultCancel,
         [](TCableParamsForm& f) {
             f.Length = 25;
             f.PenColor = 255;
             f.Code = QStringLiteral("RG11");
         },
         false},
        {"negative length", ModalResultOk,
         [](TCableParamsForm& f) {
             // A valid pen width goes with the bad length, to show that the answer is refused as a
             // whole and not field by field.
             f.Length = -1;
             f.PenWidth = 5;
         },
         false},
        {"length that is no number", ModalResultOk,
         [](TCableParamsForm& f) { f.Length = std::numeric_limits<double>::quiet_NaN(); }, false},
        {"infinite length", ModalResultOk,
         [](TCableParamsForm& f) { f.Length = std::numeric_limits<double>::infinity(); }, false},
        {"an article the project does not have", ModalResultOk,
         [](TCableParamsForm& f) {
             // Length and colour are acceptable by themselves. They must still not reach the
             // cable, so the article has to be looked up before anything is written.
             f.Length = 25;
             f.PenColor = 255;
             f.Code = QStringLiteral("NONE");
         },
         true},
    };
    for (const TCase& c : cases) {
        // The record is taken anew for each case, so a failure in one case doesn't make the
        // following comparisons fail too.
        const QByteArray before = SheetRecord();
        Project.Log.clear();
        Project.Modified = false;
        Answer(c.Answer, c.Result);
        if (c.Raises113) {
            try {
                CavoEdit::EditProperties(*Sheet, *Cable, 1);
                ADD_FAILURE() << c.Name << ": no error";
            } catch (const EOndaError& error) {
                EXPECT_EQ(error.Message(), MessageText(113)) << c.Name;
            }
        } else {
            EXPECT_EQ(CavoEdit::EditProperties(*Sheet, *Cable, 1), nullptr) << c.Name;
        }
        EXPECT_EQ(SheetRecord(), before) << c.Name;
        EXPECT_EQ(Cable->Length, 10) << c.Name;
        // An empty log also means that no undo group was opened: a "begin" entry without any
        // change would fail here.
        EXPECT_TRUE(Project.Log.empty()) << c.Name;
        EXPECT_FALSE(Project.Modified) << c.Name;
    }

    // A scale below 1 is refused before anything is asked or changed.
    Environment.UI.UI.AnswerForm<TSheetScaleForm>(ModalResultOk, [](TSheetScaleForm& f) { f.Scale = 0; });
    // Counted after the answer is queued and before the call, so the difference is exactly what
    // EditSheetScale asked. One more request is the scale form itself; a second would be the
    // question about recalculating.
    const qsizetype asked = Environment.UI.UI.Requests().size();
    CavoEdit::EditSheetScale(*Sheet);
    EXPECT_EQ(Environment.UI.UI.Requests().size(), asked + 1) << "no question 274";
    EXPECT_EQ(Environment.UI.UI.FormRequest<TSheetScaleForm>().CurrentScale, 100);
    EXPECT_EQ(Sheet->Scale, 100);
    EXPECT_FALSE(Project.Modified);
}

TEST_F(CableEditTest, TheFormLearnsWhatBothEndsNeedAndAnArticleThatDoesNotFitIsRefused) {
    // Only the source port is restricted. The form should then report TCavoCoassiale for the start
    // and ConnectorAny for the end, each with one conductor.
    Source->Points->Item(0).ConnectorType = QStringLiteral("TCavoCoassiale");
    AnswerLength(10);
    CavoEdit::EditProperties(*Sheet, *Cable, 1);
    const TCableParamsForm shown = LastCableForm();
    EXPECT_EQ(shown.Start, (TCableNeed{QStringLiteral("TCavoCoassiale"), 1}));
    EXPECT_EQ(shown.End, (TCableNeed{ConnectorAny, 1}));
    ASSERT_EQ(shown.Libraries.size(), 1u);
    // The graphic line is among the offered articles although it doesn't fit the start port. The
    // list isn't filtered by fit; the form gets each article's class and conductor count beside
    // the needs of both ends.
    const auto line = std::find_if(shown.CableArticles.begin(), shown.CableArticles.end(),
                                   [](const TArticleRow& row) { return row.Code == QStringLiteral("LINE"); });
    ASSERT_NE(line, shown.CableArticles.end());
    EXPECT_EQ(line->CableClass, QStringLiteral("TCavoGrafico"));
    EXPECT_EQ(line->ConductorCount, 1);
    EXPECT_EQ(line->Library, shown.Libraries[0].Guid);
    EXPECT_EQ(line->LibraryName, shown.Libraries[0].Name);
    EXPECT_FALSE(line->Superseded);

    // A graphic line does not fit the coaxial port: refused before anything changes.
    const QByteArray before = SheetRecord();
    Project.Modified = false;
    Answer([](TCableParamsForm& f) {
        f.Length = 20;
        f.Code = QStringLiteral("LINE");
    });
    // The misfit is reported by an exception, unlike a bad length, which returns null. The length
    // 20 in the same answer must not be stored either.
    EXPECT_THROW(CavoEdit::EditProperties(*Sheet, *Cable, 1), EStreamError);
    EXPECT_EQ(SheetRecord(), before);
    EXPECT_FALSE(Project.Modified);
}

TEST_F(CableEditTest, FrozenSheetOnlyShowsTheValues) {
    // A frozen sheet still opens the dialog, but marked read-only. The answer below is an OK with
    // new values, so the edit itself must ignore them and not rely on the form being locked.
    Sheet->SetFrozen(true, false);
    Answer([](TCableParamsForm& f) {
        f.Length = 99;
        f.Code = QStringLiteral("RG11");
    });
    EXPECT_EQ(CavoEdit::EditProperties(*Sheet, *Cable, 1), nullptr);
    EXPECT_TRUE(LastCableForm().ReadOnly);
    EXPECT_EQ(Cable->Length, 10);
    EXPECT_EQ(Cable->Code, QStringLiteral("RG6"));
}

TEST_F(CableEditTest, ChoosingAnotherArticleReplacesTheCableKeepingLabelLengthAndStyle) {
    CavoEdit::CreateLengthLabel(*Cable, LabelFont(), slText, *Sheet->Drawing());
    // The raw pointer identifies the label object. Cable->Label owns it, so finding the same
    // address in the replacement proves that ownership was moved and no second label was built.
    TEtichetta* label = Cable->Label.get();
    const QString oldUID = GetUID(*Cable);
    // A copy of the figure pointers, taken before the edit. The figures outlive the replaced cable
    // and are reused, so the copy can be compared with the new cable's path.
    const TCablePath path = Cable->Path;
    // Selecting a single segment is enough for the sheet to find the cable it belongs to.
    Cable->Path[3]->Selected = true; // the middle segment

    Answer([](TCableParamsForm& f) {
        f.Code = QStringLiteral("RG11");
        f.LibraryId = LibraryGuid;
        f.PenColor = 255;
        f.PenWidth = 3;
        f.ApplyStyleToEqual = true;
    });
    Sheet->EditParametersOfSelection();

    ASSERT_EQ(Sheet->Cables().Count(), 1);
    // From here on the checks use this reference and not the fixture's Cable, which is no longer
    // the sheet's cable: its UID isn't found any more.
    TCavo& replacement = Sheet->Cables().Item(0);
    EXPECT_EQ(Sheet->FindCableByUID(oldUID), nullptr);
    EXPECT_EQ(replacement.Code, QStringLiteral("RG11"));
    EXPECT_EQ(replacement.Length, 10);
    EXPECT_EQ(replacement.Label.get(), label);
    EXPECT_EQ(label->OwnerCable(), &replacement);
    EXPECT_EQ(label->GetText(), QStringLiteral("10m"));
    EXPECT_TRUE(replacement.Valid);
    EXPECT_EQ(replacement.PenColor, 255);
    EXPECT_EQ(replacement.PenWidth, 3);
    EXPECT_EQ(replacement.Path, path);
    // The figures point back to their cable, so the port, node and segment kept from the old path
    // must all be redirected to the replacement.
    EXPECT_EQ(dynamic_cast<TPortFigure*>(path.front())->Cable(), &replacement);
    EXPECT_EQ(dynamic_cast<TNodeFigure*>(path[2])->Cable(), &replacement);
    EXPECT_EQ(dynamic_cast<TSegmentFigure*>(path[3])->Cable(), &replacement);
    EXPECT_EQ(path[3]->PenColor, 255u);
    EXPECT_EQ(path[3]->PenWidth, 3);
    // Everything lies in one undo group titled by message 107. The replacement entry names the old
    // UID and then the new one, and the style for equal cables comes last, under the new article
    // RG11 instead of RG6.
    const std::vector<QString> expected{QStringLiteral("begin ") + MessageText(107),
                                        QStringLiteral("CableStyleChanged TCavoCoassiale"),
                                        QStringLiteral("Replaced %1 %2").arg(oldUID, GetUID(replacement)),
                                        QStringLiteral("style everywhere RG11"), QStringLiteral("end")};
    EXPECT_EQ(Project.Log, expected);
}

TEST_F(CableEditTest, LabelMovedNearTheAnchorSnapsBack) {
    CavoEdit::CreateLengthLabel(*Cable, LabelFont(), slText, *Sheet->Drawing());
    const struct {
        // Offsets are cut toward zero to multiples of 5: 13 gives 10, not the nearer 15, and -12
        // gives -10. A move of 5 in both directions still counts as near and gives 0, while 6
        // already gives 5.
        int32_t Dx, Dy, OffsetX, OffsetY;
    } cases[] = {{3, 4, 0, 0}, {5, -5, 0, 0}, {7, -12, 5, -10}, {13, 27, 10, 25}, {-6, 6, -5, 5}};
    for (const auto& c : cases) {
        // Puts the label back to its starting place, so each case is independent of the offset
        // left by the one before.
        CavoEdit::AnchorLabel(*Cable);
        const TPoint home = LabelCentre();
        // Centred exactly on the anchor, then moved by the user.
        const TPoint anchor = TEtichetta::GetCableAnchor(Cable->Path);
        // The first part brings the label's centre from its home position onto the anchor; the
        // second is the user's move. The stored offset is therefore measured from the anchor.
        Cable->Label->TextFigure->Figure().MoveBy(anchor.X - home.X + c.Dx, anchor.Y - home.Y + c.Dy);
        CavoEdit::StoreLabelOffset(*Cable);
        EXPECT_EQ(Cable->LabelOffsetX, c.OffsetX) << c.Dx << ',' << c.Dy;
        EXPECT_EQ(Cable->LabelOffsetY, c.OffsetY) << c.Dx << ',' << c.Dy;
        // Applies the stored offset to the home position. For the move 13, 27 the label ends 10
        // and 25 away from home, not at the exact place it was dragged to.
        CavoEdit::RepositionLabel(*Cable);
        EXPECT_EQ(LabelCentre(), (TPoint{home.X + c.OffsetX, home.Y + c.OffsetY})) << c.Dx << ',' << c.Dy;
    }
}

TEST_F(CableEditTest, LabelOperationsDropTheLabelOfACableWithAnOpenEnd) {
    CavoEdit::CreateLengthLabel(*Cable, LabelFont(), slText, *Sheet->Drawing());
    // Counted while the label's text is in the drawing, so that its removal shows as exactly one
    // figure less. Taking figures out of Path below doesn't remove them from the drawing.
    const int figures = Drawing().FigureCount();
    // The path now ends at a node.
    Cable->Path.pop_back();
    // The first removal takes the end port and this one the last segment, which leaves the second
    // node as the end.
    Cable->Path.pop_back();
    EXPECT_EQ(CavoEdit::AttachLabelFigure(*Cable, slText, *Sheet->Drawing()), nullptr);
    EXPECT_FALSE(Cable->Label);
    EXPECT_EQ(Drawing().FigureCount(), figures - 1); // the label's text went with it
    using TOperation = void (*)(TCavo&);
    // The three functions share one signature, so a function pointer lets the same check run on
    // each.
    for (TOperation operation : {TOperation(&CavoEdit::AnchorLabel), TOperation(&CavoEdit::RepositionLabel),
                                 TOperation(&CavoEdit::StoreLabelOffset)}) {
        // Each operation drops the label, so the next one needs a new one; otherwise its check
        // would pass without anything having been done.
        Cable->Label = std::make_unique<TEtichetta>();
        operation(*Cable);
        EXPECT_FALSE(Cable->Label);
    }
    // Creating a label is refused for the same reason: there is no second port, so null comes back
    // and the cable stays without one.
    EXPECT_EQ(CavoEdit::CreateLengthLabel(*Cable, LabelFont(), slText, *Sheet->Drawing()), nullptr);
    EXPECT_FALSE(Cable->Label);
}

TEST_F(CableEditTest, SheetScaleRecalculatesTheLengthsWhenAsked) {
    // A second cable without a length, from TAP's other port to a new device. It shows that
    // recalculation passes over cables whose length was never entered.
    TCavo& unset = Join(Project, *Sheet, Tap->Points->Item(1),
                        Place(Project, *Sheet, QStringLiteral("END"), 1100, 300).Points->Item(0),
                        QStringLiteral("RG11"), TCavo::LengthNotEntered);
    CavoEdit::CreateLengthLabel(*Cable, LabelFont(), slText, *Sheet->Drawing());
    const double drawn = Sheet->GetDrawnCableLength(*Cable);
    // The ports lie at x 200 and 700, so the runs are 200, 5 and 300 and the drawn length is 505.
    EXPECT_NEAR(drawn, (400 - 200) + 5 + (700 - 400), 1e-9);

    Project.Modified = false;
    // First round: the scale is accepted but the question is answered No, so the sheet takes 50
    // while the cable keeps its length of 10.
    Environment.UI.UI.AnswerForm<TSheetScaleForm>(ModalResultOk, [](TSheetScaleForm& f) { f.Scale = 50; });
    Environment.UI.UI.AnswerMessage(TMsgResult::No);
    CavoEdit::EditSheetScale(*Sheet);
    EXPECT_EQ(Sheet->Scale, 50);
    EXPECT_EQ(Cable->Length, 10);
    EXPECT_TRUE(Project.Modified);

    Project.Log.clear();
    Environment.UI.UI.AnswerForm<TSheetScaleForm>(ModalResultOk, [](TSheetScaleForm& f) { f.Scale = 200; });
    Environment.UI.UI.AnswerMessage(TMsgResult::Yes);
    CavoEdit::EditSheetScale(*Sheet);
    EXPECT_EQ(LastRequest().Text, MessageText(274));
    // With 505 drawn and scale 200 this is 505 * 200 / 10000 = 10.1, and the label follows with
    // the text for that length.
    EXPECT_NEAR(Cable->Length, drawn * 200 / 10000, 1e-9);
    EXPECT_EQ(Cable->Label->GetText(), CavoEdit::LengthText(Cable->Length));
    // The marker for a missing length must survive, or a computed value would look like one the
    // user entered. The log below agrees: it holds one length change, for the other cable.
    EXPECT_EQ(unset.Length, TCavo::LengthNotEntered);
    const std::vector<QString> expected{QStringLiteral("begin ") + MessageText(275),
                                        QStringLiteral("CableLengthChanged TCavoCoassiale"),
                                        QStringLiteral("LabelChanged TEtichetta"), QStringLiteral("end")};
    EXPECT_EQ(Project.Log, expected);
}

TEST_F(CableEditTest, DeletingACableTakesItsSegmentsNodesAndLabelButNotThePortCircles) {
    CavoEdit::CreateLengthLabel(*Cable, LabelFont(), slText, *Sheet->Drawing());
    const int figures = Drawing().FigureCount();
    // Both port figures are fetched from the devices before the deletion, since the cable can't be
    // used to reach them afterwards.
    TPortFigure* start = Source->Points->Item(0).Figure;
    TPortFigure* end = Tap->Points->Item(0).Figure;
    CavoEdit::DeleteWithFigures(*Cable);
    EXPECT_EQ(Sheet->Cables().Count(), 0);
    EXPECT_EQ(Drawing().FigureCount(), figures - 6); // three segments, two nodes, the label
    EXPECT_TRUE(Drawing().Holds(&start->Figure()));
    EXPECT_TRUE(start->IsFree());
    EXPECT_EQ(start->Cable(), nullptr);
    EXPECT_TRUE(end->IsFree());
    EXPECT_EQ(end->Cable(), nullptr);
}

TEST_F(CableEditTest, LineStyleGoesToEverySegment) {
    CavoEdit::SetLineStyle(*Cable, 0x00FF00, 4, 2);
    int segments = 0;
    for (TFigure* figure : Cable->Path)
        if (auto* segment = dynamic_cast<TFakeSegment*>(figure)) {
            ++segments;
            EXPECT_EQ(figure->PenColor, 0x00FF00u);
            EXPECT_EQ(figure->PenWidth, 4);
            EXPECT_EQ(figure->PenStyle, 2);
            // Three properties are set but one redraw is expected, so a segment isn't drawn again
            // for each property.
            EXPECT_EQ(segment->Redraws, 1);
        }
    // Without this count the loop would also pass if no figure in the path were a segment.
    EXPECT_EQ(segments, 3);
    EXPECT_EQ(Cable->PenWidth, 4);
}

TEST_F(CableEditTest, DataSheetShowsTheCablesArticle) {
    // The sheet opens as a form request, so the test reads the article heading from it. The
    // technical text is checked only for being present, not for its wording.
    CavoEdit::ShowDataSheet(*Sheet, *Cable);
    EXPECT_EQ(LastRequest().Text, QStringLiteral("Tfm_scheda_dispositivo"));
    EXPECT_EQ(LastRequest().FormAs<TDataSheetForm>().Article, QStringLiteral("CAVO RG6"));
    EXPECT_FALSE(LastRequest().FormAs<TDataSheetForm>().TechnicalText.isEmpty());
}

} // namespace
