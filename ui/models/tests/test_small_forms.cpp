// The common pattern of the form models and the small device forms: test point, links, comb,
// mixer and splitter direction, optical receiver.

#include "ParamsDirezioneModel.h"
#include "ParamsLinkModel.h"
#include "ParamsPettineModel.h"
#include "ParamsRxOtticoModel.h"
#include "ParamsTestPointModel.h"

#include <gtest/gtest.h>

namespace {

// Overriding nothing but the form's name leaves the closing, OK and title behaviour checked below
// as TFormModel's own.
class TPlainModel : public TFormModel {
public:
    QString FormClass() const override { return QStringLiteral("Tfm_plain"); }
};

// One reason is enough to close: cancelling allowed, read only, or an accepted OK. The row with
// all three false is the one that keeps the form open.
TEST(FormModel, CloseIsRefusedOnlyWhileCancelledWithoutCancelAndNotReadOnly) {
    const struct {
        bool CancelAllowed;
        bool ReadOnly;
        bool Confirmed;
        bool MayClose;
    } cases[] = {
        {true, false, false, true}, {false, false, false, false}, {false, true, false, true},
        {false, false, true, true}, {true, true, false, true},
    };
    for (const auto& c : cases) {
        TPlainModel model;
        model.SetCancelAllowed(c.CancelAllowed);
        if (c.ReadOnly) model.ShowReadOnly();
        if (c.Confirmed) {
            // A TCheck that converts to false means no refusal. The plain model has nothing to
            // object to, so OK is accepted and takes the form out of the cancelled state.
            EXPECT_FALSE(model.OKButtonClick());
        }
        // A model counts as cancelled from construction until an OK is accepted. Read only does
        // not change that; it lets the form close while still cancelled.
        EXPECT_EQ(model.Cancelled(), !c.Confirmed);
        EXPECT_EQ(model.FormClose(), c.MayClose) << c.CancelAllowed << c.ReadOnly << c.Confirmed;
        EXPECT_EQ(model.TitleSuffix(), c.ReadOnly ? QStringLiteral(" (Sola lettura)") : QString());
    }
}

// "TP1" stands in the used names yet passes, because it is the name the form opened with. "tp2"
// passes beside the used "TP2", so the comparison is case-sensitive.
TEST(TestPointModel, OKRefusesAnEmptyOrUsedNameButNotTheNameItOpenedWith) {
    const struct {
        const char* Typed;
        int Message; // -1: accepted
    } cases[] = {{"TP1", -1}, {"", 67}, {"TP2", 68}, {"tp2", -1}, {"TP9", -1}};
    for (const auto& c : cases) {
        TTestPointForm form;
        form.Name = QStringLiteral("TP1");
        form.UsedNames = {QStringLiteral("TP1"), QStringLiteral("TP2")};
        TParamsTestPointModel model(form);
        model.NameEdited(QLatin1String(c.Typed));
        // Set before OK so that Answer has a second value to carry back besides the name.
        model.SetShowValues(true);
        const TCheck refusal = model.OKButtonClick();
        if (c.Message < 0) {
            EXPECT_FALSE(refusal) << c.Typed;
            model.Answer(form);
            EXPECT_EQ(form.Name, QLatin1String(c.Typed));
            EXPECT_TRUE(form.ShowValues);
        } else {
            // ASSERT rather than EXPECT: the next line dereferences the refusal, which must not
            // happen when there is none.
            ASSERT_TRUE(refusal) << c.Typed;
            EXPECT_EQ(*refusal, Refuse(c.Message, QStringLiteral("EditNome"))) << c.Typed;
            // A refused OK leaves the model cancelled, so a caller that looks at Cancelled does
            // not take the answer.
            EXPECT_TRUE(model.Cancelled());
        }
    }
}

TEST(LinkModels, NamesAreCheckedAcrossBothKindsOfLink) {
    // "Link1" is this link's, "Link3" another link-to's, "Link4" a link-from's.
    const QStringList used = {QStringLiteral("Link1"), QStringLiteral("Link3"), QStringLiteral("Link4")};
    // The list is captured by value, so the copies of this function kept in the two forms do not
    // depend on the local list. It answers false for "Link1" too; accepting that name is therefore
    // the model's own exception for the name it opened with.
    const auto isFree = [used](const QString& name) { return !used.contains(name); };
    const struct {
        const char* Typed;
        int Message;
    } cases[] = {{"Link1", -1}, {"", 33}, {"Link3", 34}, {"Link4", 34}, {"Link2", -1}};
    for (const auto& c : cases) {
        TLinkToForm to;
        to.LinkName = QStringLiteral("Link1");
        to.NameIsFree = isFree;
        TParamsLinkToModel toModel(to);
        TLinkFromForm from;
        from.LinkName = QStringLiteral("Link1");
        from.NameIsFree = isFree;
        TParamsLinkFromModel fromModel(from);
        // The casts give both list elements one type. Without them the braced list would hold two
        // unrelated pointer types and the loop would not compile.
        for (TParamsLinkModel* model :
             {static_cast<TParamsLinkModel*>(&toModel), static_cast<TParamsLinkModel*>(&fromModel)}) {
            model->NameEdited(QLatin1String(c.Typed));
            const TCheck refusal = model->OKButtonClick();
            if (c.Message < 0) {
                EXPECT_FALSE(refusal) << c.Typed;
            } else {
                // The whole TCheck is compared, so a wrongly accepted name fails here as a
                // mismatch and nothing empty is dereferenced.
                EXPECT_EQ(refusal, Refuse(c.Message, QStringLiteral("NomeCollegamento"))) << c.Typed;
            }
        }
    }
}

TEST(LinkModels, TheStartingLinkListIsEmptyFirstThenSortedWithItsOwnLink) {
    TLinkFromForm form;
    form.LinkName = QStringLiteral("Link7");
    form.LinkToNames = {QStringLiteral("Link5"), QStringLiteral("Link2")};
    form.PartnerName = QStringLiteral("Link3"); // used by this link-from, so not listed as free
    TParamsLinkFromModel model(form);
    // The partner "Link3" is missing from LinkToNames, so the model has to add it: Link5, Link2
    // and Link3 sort to Link2, Link3, Link5 behind the empty entry, and the selection starts on
    // Link3.
    EXPECT_EQ(model.ComboItems(), (QStringList{QString(), "Link2", "Link3", "Link5"}));
    EXPECT_EQ(model.GetStartingLink(), QStringLiteral("Link3"));

    // Item 0 is the empty entry, which means no partner. OK accepts it, and Answer clears
    // PartnerName while leaving the link's own name alone.
    model.ComboSelected(0);
    EXPECT_FALSE(model.OKButtonClick());
    model.Answer(form);
    EXPECT_EQ(form.PartnerName, QString());
    EXPECT_EQ(form.LinkName, QStringLiteral("Link7"));

    // Without a partner nothing is added to the list and the empty entry is the one selected.
    TLinkFromForm none;
    none.LinkToNames = {QStringLiteral("B"), QStringLiteral("A")};
    TParamsLinkFromModel fresh(none);
    EXPECT_EQ(fresh.ComboItems(), (QStringList{QString(), "A", "B"}));
    EXPECT_EQ(fresh.ComboIndex(), 0);
}

TEST(CombModel, TheArrowsStopAtTheBounds) {
    TCombParamsForm form; // 4 connections on the input side, 2 to 20
    TParamsPettineModel model(form);
    EXPECT_EQ(model.GetCount(), 4);
    EXPECT_TRUE(model.GetIsInput());
    // The steps share one model, so each starts from the count the last one left: 4 to 3 to 2,
    // then 1 is refused and 2 stays. The jump from 2 to 20 is taken, so the bounds matter and not
    // the size of the step.
    const struct {
        int Position;
        bool Taken;
        int Count;
    } steps[] = {{3, true, 3}, {2, true, 2}, {1, false, 2}, {20, true, 20}, {21, false, 20}};
    for (const auto& s : steps) {
        EXPECT_EQ(model.UpDown1ChangingEx(s.Position), s.Taken) << s.Position;
        EXPECT_EQ(model.GetCount(), s.Count) << s.Position;
    }
    // The input side was the starting choice; switching it off must come back as SinglesToMulti
    // false.
    model.SetSide(false);
    model.Answer(form);
    EXPECT_EQ(form.ConductorCount, 20);
    EXPECT_FALSE(form.SinglesToMulti);
}

TEST(DirectionModel, ItemsByFormAndTheReversedChoiceTurnsThePreview) {
    const struct {
        QLatin1String Form;
        const char* Normal;
        const char* Reversed;
    } cases[] = {{FormNames::ParamsMiscelatore, "Miscelatore", "Demiscelatore"},
                 {FormNames::ParamsPartitore, "Partitore", "Accoppiatore"}};
    for (const auto& c : cases) {
        TDirectionForm form;
        form.Form = c.Form;
        form.Symbol = QByteArray("symbol");
        TParamsDirezioneModel model(form);
        // One model class serves both forms, so the form name it was given decides the reported
        // class and the two items.
        EXPECT_EQ(model.FormClass(), c.Form);
        EXPECT_EQ(model.ComboItems(), (QStringList{QLatin1String(c.Normal), QLatin1String(c.Reversed)}));
        EXPECT_EQ(model.ComboIndex(), 0);
        EXPECT_FALSE(model.PreviewTurned());
        model.ComboSelected(1);
        EXPECT_TRUE(model.PreviewTurned());
        model.ComboSelected(5); // no such item: nothing changes
        EXPECT_EQ(model.ComboIndex(), 1);
        // Item 1 is the reversed direction, so the answer holds NormalDirection false.
        model.Answer(form);
        EXPECT_FALSE(form.NormalDirection);
        // The symbol bytes come back as they went in. Turning is reported by PreviewTurned and is
        // not worked into the stream.
        EXPECT_EQ(model.SymbolStream(), QByteArray("symbol"));
    }
}

TEST(RxOpticalModel, EachFigureIsAboveZeroOrInfinite) {
    TRxOpticalParamsForm form;
    // CTB is the one figure given a number; CSO and CN keep the form's defaults, which the model
    // shows as infinite with the field disabled.
    form.Ctb = 52.5;
    TParamsRxOtticoModel model(form);
    EXPECT_TRUE(model.Infinite(TParamsRxOtticoModel::fgCSO));
    EXPECT_FALSE(model.FieldEnabled(TParamsRxOtticoModel::fgCSO));
    EXPECT_FALSE(model.Infinite(TParamsRxOtticoModel::fgCTB));
    EXPECT_EQ(model.FieldText(TParamsRxOtticoModel::fgCTB), ShortestText(52.5));
    // An infinite figure has no text to check, so the exit checks cover CTB alone.
    EXPECT_EQ(model.ExitChecked(), QStringList{QStringLiteral("edCTB")});

    const struct {
        int Figure;
        const char* Text;
        int Message;
    } cases[] = {{TParamsRxOtticoModel::fgCTB, "0", 170},   {TParamsRxOtticoModel::fgCTB, "-3", 170},
                 {TParamsRxOtticoModel::fgCTB, "abc", 170}, {TParamsRxOtticoModel::fgCTB, "60", -1},
                 {TParamsRxOtticoModel::fgCSO, "0", 169},   {TParamsRxOtticoModel::fgCN, "", 244}};
    for (const auto& c : cases) {
        // A fresh model for each row: CTB starts at 52.5, CSO and CN start infinite. The edits of
        // one row cannot reach the next, nor the model used again after the loop.
        TParamsRxOtticoModel each(form);
        const QString field = TParamsRxOtticoModel::FieldName(c.Figure);
        // Unticking "Infinito" gives the field the focus.
        if (each.Infinite(c.Figure)) {
            EXPECT_EQ(each.InfinitoClick(c.Figure, false), field);
        }
        each.FieldEdited(c.Figure, QLatin1String(c.Text));
        const TCheck exit = each.ExitCheck(field);
        // OK repeats the field's check, so a bad text is caught even if the field was not left
        // before the click.
        const TCheck ok = each.OKButtonClick();
        if (c.Message < 0) {
            EXPECT_FALSE(exit) << c.Text;
            EXPECT_FALSE(ok) << c.Text;
        } else {
            EXPECT_EQ(exit, Refuse(c.Message, field)) << c.Text;
            EXPECT_EQ(ok, Refuse(c.Message, field)) << c.Text << ": OK runs the exit checks";
            EXPECT_TRUE(each.Cancelled());
        }
    }

    // Confirmed unchanged: infinite stays infinite, the number its number.
    EXPECT_FALSE(model.OKButtonClick());
    TRxOpticalParamsForm answer;
    // Filled with 1 first, so the values expected below can only have been written by Answer.
    answer.Cso = answer.Ctb = answer.CN = 1;
    model.Answer(answer);
    EXPECT_EQ(answer.Cso, TCanaleTV::Infinite);
    EXPECT_EQ(answer.Ctb, 52.5);
    EXPECT_EQ(answer.CN, TCanaleTV::Infinite);
    // Ticked again: infinite, whatever the field says.
    model.InfinitoClick(TParamsRxOtticoModel::fgCTB, true);
    model.Answer(answer);
    EXPECT_EQ(answer.Ctb, TCanaleTV::Infinite);
}

} // namespace
