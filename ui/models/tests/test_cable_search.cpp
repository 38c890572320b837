// The cable form's articles and checks, the three advanced searches, and the data sheet.

#include "ParamsCavoModel.h"
#include "RicercaAvanzataModel.h"
#include "SchedaDispositivoModel.h"

#include <gtest/gtest.h>

namespace {

// Text joins article and library name, as in "Art RG6 - Lib {L1}", and is what the cable form
// sorts by. A cable of several conductors gets default width 3, a single one 1, so the width tests
// can tell them apart.
TArticleRow Cable(const char* code, const char* cableClass, int conductors, const char* library = "{L1}") {
    TArticleRow row;
    row.RowKind = TArticleRow::rkCable;
    row.Code = QLatin1String(code);
    row.LibraryId = QLatin1String(library);
    row.Library = QLatin1String(library);
    row.LibraryName = QStringLiteral("Lib ") + QLatin1String(library);
    row.Article = QStringLiteral("Art ") + row.Code;
    row.Text = row.Article + QStringLiteral(" - ") + row.LibraryName;
    row.CableClass = QLatin1String(cableClass);
    row.ConductorCount = conductors;
    row.DefaultWidth = conductors > 1 ? 3 : 1;
    return row;
}

// The form opens on an existing cable (Mode 1) whose own article is RG6 of library {L1}. LINE
// belongs to {T}, which is not among the form's libraries, and is still offered when both ends
// accept anything.
TCableParamsForm CableForm(TCableNeed start, TCableNeed end) {
    TCableParamsForm form;
    form.Mode = 1;
    form.CableArticles = {Cable("RG6", "TCavoCoassiale", 1), Cable("RG11", "TCavoCoassiale", 1),
                          Cable("FO1", "TFibraOttica", 1), Cable("MC4", "TCavoCoassialeMultiplo", 4),
                          Cable("LINE", "TCavoGrafico", 1, "{T}")};
    form.Libraries = {{"{L1}", "Lib {L1}"}};
    form.Start = start;
    form.End = end;
    form.Code = QStringLiteral("RG6");
    form.LibraryId = QStringLiteral("{L1}");
    form.Length = 12.5;
    return form;
}

// The order of the rows is kept, so a comparison with the result checks the sorting as well.
QStringList Codes(const std::vector<TArticleRow>& rows) {
    QStringList codes;
    for (const TArticleRow& row : rows)
        codes.append(row.Code);
    return codes;
}

// An end of this need sets no limit: paired with an end that wants four conductors it does not
// clash, despite its own count of 1.
const TCableNeed Any{ConnectorAny, 1};
const TCableNeed Coax{QStringLiteral("TCavoCoassiale"), 1};

// RG11 stands before RG6 because the texts compare character by character. With four conductors
// needed, RG6 does not fit but is the cable's own article, so it comes first, ahead of MC4. That
// exception does not help when no article fits at all: the form then refuses to open with message
// 37.
TEST(CableModel, OnlyArticlesThatFitBothEndsAreOffered) {
    const struct {
        const char* Name;
        TCableNeed Start;
        TCableNeed End;
        QStringList Codes; // sorted by text
        int Message;
    } cases[] = {
        {"any to any", Any, Any, {"FO1", "LINE", "MC4", "RG11", "RG6"}, -1},
        {"coaxial to any", Coax, Any, {"RG11", "RG6"}, -1},
        {"any to coaxial", Any, Coax, {"RG11", "RG6"}, -1},
        {"four conductors", {QStringLiteral("TCavoCoassialeMultiplo"), 4}, Any, {"RG6", "MC4"}, -1},
        {"different classes", Coax, {QStringLiteral("TFibraOttica"), 1}, {}, 37},
        {"different counts", Coax, {QStringLiteral("TCavoCoassiale"), 2}, {}, 37},
        {"no article of the class", {QStringLiteral("TFibraOtticaMultiplo"), 2}, Any, {}, 37},
    };
    for (const auto& c : cases) {
        TParamsCavoModel model(CableForm(c.Start, c.End));
        if (c.Message >= 0) {
            // Two ends that differ in class or in conductor count get the same refusal as a need
            // that no article meets.
            EXPECT_EQ(model.OpeningRefusal(), Refuse(c.Message)) << c.Name;
            continue;
        }
        EXPECT_FALSE(model.OpeningRefusal()) << c.Name;
        EXPECT_EQ(Codes(model.Rows()), c.Codes) << c.Name;
        // The own article is selected wherever the sorting puts it: at index 4 in the first case,
        // at 0 with four conductors.
        EXPECT_EQ(model.Rows()[static_cast<size_t>(model.ComboIndex())].Code, QStringLiteral("RG6"))
            << c.Name;
    }
}

TEST(CableModel, TheOwnArticleIsAlwaysOfferedAndSelected) {
    // Superseded: dropped from the candidates, yet the cable's own article stands first.
    TCableParamsForm form = CableForm(Coax, Any);
    // RG6 now counts as no candidate, so it appears first as the own article instead of in its
    // sorted place after RG11.
    form.CableArticles[0].Superseded = true;
    form.CableArticles[1].Superseded = false;
    TParamsCavoModel model(form);
    EXPECT_EQ(Codes(model.Rows()), (QStringList{"RG6", "RG11"}));
    EXPECT_EQ(model.ComboIndex(), 0);
    // OK to change the length only keeps the article.
    model.LengthEdited(QStringLiteral("20"));
    EXPECT_FALSE(model.OKButtonClick());
    model.Answer(form);
    EXPECT_EQ(form.Code, QStringLiteral("RG6"));
    EXPECT_EQ(form.Length, 20);

    // Of a library not loaded: known by its code alone.
    TCableParamsForm missing = CableForm(Any, Any);
    // No row has this code, so the model has to add one for it, and that row is the one selected.
    missing.Code = QStringLiteral("OLD");
    TParamsCavoModel old(missing);
    EXPECT_EQ(old.Rows().front().Code, QStringLiteral("OLD"));
    EXPECT_EQ(old.ComboIndex(), 0);
}

// Zero is accepted, and otherwise the cases put the limits at 0.01 and 100000, both included.
// Comma and point both work as decimal sign. A negative number gets message 39 however large it
// is; text that is no number, and positive values outside the limits, get 38.
TEST(CableModel, TheLengthIsANumberOfZeroOrMore) {
    const struct {
        const char* Text;
        int Message;
        double Length;
    } cases[] = {{"0", -1, 0},
                 {"12,5", -1, 12.5},
                 {"12.5", -1, 12.5},
                 {"-1", 39, 0},
                 {"abc", 38, 0},
                 {"", 38, 0},
                 // Lengths the model cannot hold, as an older schema may bring them.
                 {"1e308", 38, 0},
                 {"-1e308", 39, 0},
                 {"1e-320", 38, 0},
                 {"100000,01", 38, 0},
                 {"0,001", 38, 0},
                 {"100000", -1, 100000},
                 {"0,01", -1, 0.01}};
    for (const auto& c : cases) {
        TCableParamsForm form = CableForm(Any, Any);
        TParamsCavoModel model(form);
        EXPECT_EQ(model.LengthText(), ShortestText(12.5));
        model.LengthEdited(QLatin1String(c.Text));
        const TCheck refusal = model.OKButtonClick();
        if (c.Message < 0) {
            EXPECT_FALSE(refusal) << c.Text;
            // The length is read after OK, which is the step that checks the typed text and
            // accepts it.
            EXPECT_EQ(model.GetLength(), c.Length) << c.Text;
            model.Answer(form);
            EXPECT_EQ(form.Length, c.Length) << c.Text;
        } else {
            EXPECT_EQ(refusal, Refuse(c.Message, QStringLiteral("Lunghezza"))) << c.Text;
            // A refused text accepts no length.
            EXPECT_EQ(model.GetLength(), 0) << c.Text;
        }
    }
}

// Width 1 on a new cable (Mode 0) counts as not chosen and gives way to the article's 3. A width
// of 5 is kept, and an existing cable keeps its 1.
TEST(CableModel, ANewCableOfWidthOneTakesItsArticlesWidth) {
    const struct {
        const char* Name;
        int Mode;
        int32_t Width;
        int32_t Shown;
    } cases[] = {{"new, width 1", 0, 1, 3}, {"new, width 5", 0, 5, 5}, {"existing, width 1", 1, 1, 1}};
    for (const auto& c : cases) {
        TCableParamsForm form = CableForm({QStringLiteral("TCavoCoassialeMultiplo"), 4}, Any);
        // MC4 has default width 3. With RG6, whose default is 1, taking over the article's width
        // would not show.
        form.Code = QStringLiteral("MC4");
        form.Mode = c.Mode;
        form.PenWidth = c.Width;
        TParamsCavoModel model(form);
        EXPECT_EQ(model.GetLineWidth(), c.Shown) << c.Name;
        // Cancel is open to an existing cable but not to a new one.
        EXPECT_EQ(model.CancelAllowed(), c.Mode == 1) << c.Name;
    }
}

// The search gets its articles from the cable form, so the coaxial need at the start already
// limits them: of five cables, RG6 and RG11 are left.
TEST(CableModel, TheSearchFindsOnlyFittingCablesAndTheComboSelectsTheOneChosen) {
    TParamsCavoModel model(CableForm(Coax, Any));
    TAdvancedSearchForm search = model.SearchButtonClick();
    EXPECT_EQ(search.FormName(), QStringLiteral("Tfm_ricercaavanzata_cavo"));
    TRicercaAvanzataModel searching(search);
    searching.RicercaButtonClick();
    ASSERT_EQ(searching.ResultCount(), 2);
    EXPECT_EQ(searching.ResultCells(1), (QStringList{"RG11", "Art RG11", QString(), "Lib {L1}", QString()}));
    // The selection has to come before OK and Answer; with a row selected OKNotice gives -1,
    // meaning no warning.
    searching.ResultSelected(1);
    EXPECT_EQ(searching.OKNotice(), -1);
    searching.Answer(search);
    EXPECT_EQ(search.Chosen, 1);
    // Chosen is 1 here, but the combo is sorted and has RG11 at 0. The model must look the article
    // up and not use the number as a combo row.
    model.SearchAnswered(search);
    EXPECT_EQ(model.Rows()[static_cast<size_t>(model.ComboIndex())].Code, QStringLiteral("RG11"));
}

// Two libraries with a device each, a connector and a cable; the project's custom products.
TAdvancedSearchForm SearchForm(int kind) {
    TAdvancedSearchForm form;
    form.Kind = kind;
    // Library id and name are the same text here, whereas Cable() puts "Lib " before the name.
    // That is why the results read "TAP/{A}" but "RG6/Lib {A}".
    const auto device = [](const char* code, int deviceKind, const char* library, const char* maker) {
        TArticleRow row;
        row.Code = QLatin1String(code);
        row.Article = QStringLiteral("Art ") + row.Code;
        row.Description = QStringLiteral("Desc ") + row.Code;
        row.ShortDescription = QStringLiteral("Short ") + row.Code;
        row.DeviceKind = deviceKind;
        // Kind 8 is the connector, which the device search leaves out.
        row.Connector = deviceKind == 8;
        row.Maker = QLatin1String(maker);
        row.Library = row.LibraryId = QLatin1String(library);
        row.LibraryName = QLatin1String(library);
        return row;
    };
    TArticleRow product;
    product.RowKind = TArticleRow::rkAdditionalProduct;
    product.Code = QStringLiteral("P1");
    product.Article = QStringLiteral("Palo");
    product.ShortDescription = QStringLiteral("Palo 2 m");
    product.LibraryName = QStringLiteral("Prodotto Aggiuntivo");
    // The labour item has no code, so its result line begins with the slash: "/Manodopera".
    TArticleRow labour;
    labour.RowKind = TArticleRow::rkLabour;
    labour.ShortDescription = QStringLiteral("Posa cavo");
    labour.Description = QStringLiteral("Posa in canalina");
    labour.LibraryName = QStringLiteral("Manodopera");
    TArticleRow superseded = device("OLD", 0, "{A}", "Veltrano");
    // This row is in the data of each search below and appears in none of the expected results.
    superseded.Superseded = true;
    form.Articles = {device("TAP", 0, "{A}", "Veltrano"),
                     Cable("RG6", "TCavoCoassiale", 1, "{A}"),
                     device("AMP", 1, "{B}", "Altri"),
                     device("F", 8, "{A}", "Veltrano"),
                     superseded,
                     product,
                     labour};
    // These names differ from the ones in the rows, so the library list is seen to come from here.
    form.Libraries = {{"{A}", "Lib A"}, {"{B}", "Lib B"}};
    return form;
}

// Cell 0 is the code and cell 3 the library name. QStringList::value gives an empty text for a
// missing cell instead of failing.
QStringList Results(TRicercaAvanzataModel& model) {
    QStringList cells;
    for (int row = 0; row < model.ResultCount(); ++row)
        cells.append(model.ResultCells(row).value(0) + QLatin1Char('/') + model.ResultCells(row).value(3));
    return cells;
}

// Row 0 of the library and kind lists sets no limit, so the lists are one ahead of the data:
// library row 2 is {B}, kind 1 is row 2. Texts match anywhere and in either case, so "ap" finds
// TAP but not AMP. Results are grouped by library, with devices before cables: F comes ahead of
// RG6 although it is later in the data.
TEST(SearchModel, TheCriteriaByForm) {
    const struct {
        const char* Name;
        int Kind;
        int Library;
        int DeviceKind; // cbTipo row
        const char* Code;
        const char* Description;
        const char* Maker;
        QStringList Found;
    } cases[] = {
        {"article, everything",
         TAdvancedSearchForm::skArticle,
         0,
         0,
         "",
         "",
         "",
         {"TAP/{A}", "F/{A}", "RG6/Lib {A}", "AMP/{B}", "P1/Prodotto Aggiuntivo", "/Manodopera"}},
        {"article, one library", TAdvancedSearchForm::skArticle, 2, 0, "", "", "", {"AMP/{B}"}},
        {"article, description", TAdvancedSearchForm::skArticle, 0, 0, "", "CANALINA", "", {"/Manodopera"}},
        {"device, any kind", TAdvancedSearchForm::skDevice, 0, 0, "", "", "", {"TAP/{A}", "AMP/{B}"}},
        {"device, Connettore", TAdvancedSearchForm::skDevice, 0, 9, "", "", "", {}},
        {"device, amplifier", TAdvancedSearchForm::skDevice, 0, 2, "", "", "", {"AMP/{B}"}},
        {"device, maker", TAdvancedSearchForm::skDevice, 0, 0, "", "", "veltr", {"TAP/{A}"}},
        {"device, code", TAdvancedSearchForm::skDevice, 0, 0, "a", "", "", {"TAP/{A}", "AMP/{B}"}},
        {"device, code in the middle", TAdvancedSearchForm::skDevice, 0, 0, "ap", "", "", {"TAP/{A}"}},
        {"cable", TAdvancedSearchForm::skCable, 0, 0, "", "", "", {"RG6/Lib {A}"}},
    };
    for (const auto& c : cases) {
        TRicercaAvanzataModel model(SearchForm(c.Kind));
        EXPECT_EQ(model.LibraryItems(), (QStringList{QString(), "Lib A", "Lib B"})) << c.Name;
        model.LibrarySelected(c.Library);
        model.KindSelected(c.DeviceKind);
        model.SetCriteria(QLatin1String(c.Code), QString(), QLatin1String(c.Description),
                          QLatin1String(c.Maker));
        model.RicercaButtonClick();
        EXPECT_EQ(Results(model), c.Found) << c.Name;
    }
    // Connector kind 8 stands at row 9 of the list. Choosing it finds nothing, although the data
    // holds the connector F.
    TRicercaAvanzataModel devices(SearchForm(TAdvancedSearchForm::skDevice));
    EXPECT_EQ(devices.KindItems().size(), 18);
    EXPECT_EQ(devices.KindItems().value(9), QStringLiteral("Connettore"));
}

// OK does not refuse here: the form closes with Chosen at -1, and the warning comes separately
// from OKNotice, 186 for cables and 187 for the other two searches.
TEST(SearchModel, OKWithoutARowWarnsAndClosesWithoutAnArticle) {
    for (int kind :
         {TAdvancedSearchForm::skArticle, TAdvancedSearchForm::skDevice, TAdvancedSearchForm::skCable}) {
        TAdvancedSearchForm form = SearchForm(kind);
        TRicercaAvanzataModel model(form);
        // The search is run first so that there are rows to choose from; the warning is about the
        // missing selection and not about an empty list.
        model.RicercaButtonClick();
        EXPECT_FALSE(model.OKButtonClick());
        EXPECT_EQ(model.OKNotice(), kind == TAdvancedSearchForm::skCable ? 186 : 187);
        model.Answer(form);
        EXPECT_EQ(form.Chosen, -1);
    }
}

// Two separate conditions are checked: the labour flag hides the article rows, and an empty
// technical text hides the page. The first sheet meets both, the second neither.
TEST(DataSheetModel, ALabourItemHidesItsArticleRowsAndNoTechnicalTextItsPage) {
    TDataSheetForm sheet;
    sheet.Labour = true;
    TSchedaDispositivoModel labour(sheet);
    EXPECT_FALSE(labour.ArticleRowsShown());
    EXPECT_FALSE(labour.TechnicalPageShown());
    sheet.Labour = false;
    sheet.TechnicalText = QStringLiteral("Banda 5-2400 MHz");
    TSchedaDispositivoModel device(sheet);
    EXPECT_TRUE(device.ArticleRowsShown());
    EXPECT_TRUE(device.TechnicalPageShown());
}

} // namespace
