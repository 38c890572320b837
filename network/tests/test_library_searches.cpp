// The quick searches of the catalogue over loaded libraries (rows offered, the row chosen and
// the article it names) and the data sheet of a library.

#include "CatalogoKit.h"
#include "Libreria.h"
#include "Prezzi.h"
#include "SchedaLibreria.h"
#include "SearchForms.h"
#include "ValuteNazioni.h"

#include <gtest/gtest.h>

using namespace catkit;

namespace {

// The list takes ownership and hands the group back as its base class; the cast down is valid only
// because the object was created as TGroup in the same expression. Callers must name the type, as
// the arguments can't supply it.
template <class TGroup> TGroup& AddGroup(TListGruppiLibreria& groups, const char* name) {
    return static_cast<TGroup&>(groups.Add(std::make_unique<TGroup>(QLatin1String(name), QString())));
}

// A library of a tap and a connector in a sub-group, an amplifier at the top, two coaxial
// cables and a fibre.
std::unique_ptr<TLibreria> Catalogue(const char* name) {
    // Sub-groups are walked before a group's own items, so the searches meet TAP, F, AMPLI and
    // then SM1, RG6. The row indices and the counts of 3 devices and 2 cables expected below rest
    // on this tree.
    auto library = std::make_unique<TLibreria>();
    library->ShortDescription = QLatin1String(name);
    auto& top = AddGroup<TGruppoDispositivi>(*library->DeviceGroups, "Antenne");
    auto& sub = AddGroup<TGruppoDispositivi>(*top.SubGroups, "Pali");
    sub.Items->Add(MakeItem<TDerivatoreLibreria>(QStringLiteral("TAP"), {cpIngresso, cpUscita}));
    sub.Items->Add(MakeItem<TConnettoreLibreria>(QStringLiteral("F")));
    top.Items->Add(MakeItem<TAmplificatoreLibreria>(QStringLiteral("AMPLI"), {cpIngresso, cpUscitaAmpli}));
    auto& cables = AddGroup<TGruppoCavi>(*library->CableGroups, "Coassiali");
    cables.Items->Add(MakeCable<TCavoCoassialeLibreria>(QStringLiteral("RG6")));
    auto& sub2 = AddGroup<TGruppoCavi>(*cables.SubGroups, "Fibre");
    sub2.Items->Add(MakeCable<TFibraOtticaLibreria>(QStringLiteral("SM1")));
    // Puts the library's identity on the items as well, so it comes after the last of them is
    // added.
    library->SetLibraryId(library->Guid, true);
    return library;
}

// Its single item is a tool: the device search offers it, the article search leaves it out.
std::unique_ptr<TLibreria> ToolsLibrary() {
    auto library = std::make_unique<TLibreria>();
    library->ShortDescription = QStringLiteral("Strumenti");
    auto tool = MakeItem<TLinkToLibreria>(QStringLiteral("LINE"), {cpIngresso});
    AddGroup<TGruppoDispositivi>(*library->DeviceGroups, "Grafica").Items->Add(std::move(tool));
    return library;
}

// The rows' texts, one a line.
QString Texts(const std::vector<TArticleRow>& rows) {
    QStringList texts;
    for (const TArticleRow& row : rows)
        texts.append(row.Text);
    return texts.join(QLatin1Char('\n'));
}

QString Lines(const QStringList& lines) {
    return lines.join(QLatin1Char('\n'));
}

class LibrarySearches : public ::testing::Test {
protected:
    void SetUp() override {
        // Add returns the library as stored in the list, so Main and Tools point into Libraries
        // for the whole test.
        Main = &Libraries.Add(Catalogue("Catalogo"));
        Main->IsMainCatalogue = true;
        Tools = &Libraries.Add(ToolsLibrary());
        SetUIServices(&Ui);
        // Custom products belong to no library. The tests recognise them by Identity, while their
        // rows show the article of a product and the short description of a labour item.
        auto product = std::make_unique<TProdottoAggiuntivo>();
        product->Identity = QStringLiteral("{P}");
        product->Article = QStringLiteral("ANTENNA EXTRA");
        Custom.AdditionalProducts.Add(std::move(product));
        auto labour = std::make_unique<TManodopera>();
        labour->Identity = QStringLiteral("{M}");
        labour->ShortDescription = QStringLiteral("Posa");
        Custom.Labour.Add(std::move(labour));
    }
    // Ui is a member of the fixture, so it is withdrawn here before it is destroyed.
    void TearDown() override { SetUIServices(nullptr); }

    TScriptedUIServices Ui;
    TListLibrerie Libraries;
    TLibreria* Main = nullptr;
    TLibreria* Tools = nullptr;
    TListProdottiPersonalizzati Custom;
};

TEST_F(LibrarySearches, TheDeviceSearchOffersDevicesWithoutConnectorsOrSupersededItems) {
    TLibreria own;
    own.ShortDescription = QStringLiteral("Progetto");
    AddGroup<TGruppoDispositivi>(*own.DeviceGroups, "P").Items->Add(
        MakeItem<TDerivatoreLibreria>(QStringLiteral("TAP"), {cpIngresso, cpUscita}));
    Libraries.SetProjectLibrary(&own);
    // Superseding goes by the item and not by its code: the project's tap is called TAP too and
    // must still be offered.
    std::vector<TArticoloLibreria*> superseded{Main->FindDevice(QStringLiteral("TAP"))};

    // The answer is queued first because the search opens the dialog and returns within one call.
    // Rows count from 0, so 2 is the third row, the project's TAP.
    Ui.AnswerForm<TQuickSearchForm>(ModalResultOk, [](TQuickSearchForm& form) { form.Index = 2; });
    const TQuickSearchResult found = SearchLibraryDevice(Libraries, &superseded, 5);
    // The recorded form is the one handed to the dialog: its Index still reads 5 below although
    // the answer set 2.
    const auto& form = Ui.FormRequest<TQuickSearchForm>(0);
    EXPECT_EQ(form.FormName(), QLatin1String(FormNames::CercaDispositivoLibreria));
    // The graphic tool, the project's own tap; the installed tap it supersedes and the
    // connector never.
    EXPECT_EQ(Texts(form.Articles),
              Lines({"ART AMPLI - Catalogo", "ART LINE  - Strumenti", "ART TAP   - Progetto"}));
    EXPECT_EQ(form.Index, 5); // handed in as remembered; the dialog ignores it when out of range
    EXPECT_EQ(form.Libraries.size(), 2u); // the catalogue and the project's own, no tools
    EXPECT_EQ(found.Device, own.FindDevice(QStringLiteral("TAP")));
    EXPECT_EQ(found.Library, &own);
    EXPECT_EQ(found.Index, 2);
}

TEST_F(LibrarySearches, TheArticleSearchPadsEveryRowAndNamesTheArticleOfTheRow) {
    // The seven rows have the indices 0 to 6, so 7 is the first one past the end. The cancelled
    // case points at a valid row, AMPLI, to show that the index counts only with an OK.
    struct {
        const char* Name;
        int Result;
        int Index;
        QString Found;
    } cases[] = {
        {"a connector", ModalResultOk, 1, QStringLiteral("F")},
        {"a cable", ModalResultOk, 4, QStringLiteral("RG6")},
        {"an additional product", ModalResultOk, 5, QStringLiteral("{P}")},
        {"a labour item", ModalResultOk, 6, QStringLiteral("{M}")},
        {"an index out of range", ModalResultOk, 7, QString()},
        {"no row", ModalResultOk, -1, QString()},
        {"cancelled", ModalResultCancel, 2, QString()},
    };
    for (const auto& c : cases) {
        // Fresh services for each case keep request 0 the dialog of that case.
        TScriptedUIServices ui;
        SetUIServices(&ui);
        ui.AnswerForm<TQuickSearchForm>(c.Result, [&c](TQuickSearchForm& form) { form.Index = c.Index; });
        // Articles are filled up to the longest, here ANTENNA EXTRA with 13 characters, so ART F
        // gets 8 spaces before the separator.
        const TQuickSearchResult found = SearchLibraryArticle(&Custom, Libraries, nullptr, 0);
        const auto& form = ui.FormRequest<TQuickSearchForm>(0);
        EXPECT_EQ(form.FormName(), QLatin1String(FormNames::CercaArticoloLibreria)) << c.Name;
        // Devices (connectors too), cables, then the custom products; no tool item.
        EXPECT_EQ(Texts(form.Articles),
                  Lines({"ART TAP       - Catalogo", "ART F         - Catalogo", "ART AMPLI     - Catalogo",
                               "CAVO SM1      - Catalogo", "CAVO RG6      - Catalogo",
                               "ANTENNA EXTRA - Prodotto Aggiuntivo", "Posa          - Manodopera"}))
            << c.Name;
        // Stays empty when the result names nothing, which is what the last three cases expect.
        QString got;
        if (found.Device) got = found.Device->Code;
        if (found.Cable) got = found.Cable->Code;
        if (found.Product) got = found.Product->Identity;
        if (found.Labour) got = found.Labour->Identity;
        EXPECT_EQ(got, c.Found) << c.Name;
        // A search that names no article reports -1, even when it was cancelled on a valid row.
        EXPECT_EQ(found.Index, c.Found.isEmpty() ? -1 : c.Index) << c.Name;
        // Custom products come without a library; devices and cables can only come from Main,
        // since the tools library adds no rows here.
        EXPECT_EQ(found.Library, found.Device || found.Cable ? Main : nullptr) << c.Name;
    }
    // The services of the last case ended with the loop, so the fixture's own are put back.
    SetUIServices(&Ui);
}

TEST_F(LibrarySearches, TheLibrarySheetShowsCurrencyAndNationWhereTheLibraryHasThem) {
    const TListValuta currencies;
    const TListNazione nations;
    auto conversion = Catalogue("Conversione");
    conversion->IsConversionLibrary = true;
    conversion->Currency = QStringLiteral("USD");
    auto unknown = Catalogue("Estera");
    unknown->Currency = QStringLiteral("XYZ");
    Main->Currency = QStringLiteral("EUR");
    Main->Nation = QStringLiteral("ITA");
    Main->Version = 12;
    // Texts and show flags are checked apart because they don't follow each other: the tools
    // library still has the text "EUR (Euro)" while its flag is off, and the unknown code XYZ
    // gives an empty text while its flag is on. Nation is set on Main alone; the others show the
    // ITA a new library starts with.
    const struct {
        const char* Name;
        const TLibreria* Library;
        QString Currency;
        QString Nation;
        bool ShowCurrency;
        bool ShowNation;
        int Devices;
        int Cables;
    } cases[] = {
        {"main catalogue", Main, QStringLiteral("EUR (Euro)"), QStringLiteral("Italy"), true, true, 3, 2},
        {"conversion library", conversion.get(), QStringLiteral("USD (U.S. Dollar)"), QStringLiteral("Italy"),
         true, false, 3, 2},
        {"graphic tools", Tools, QStringLiteral("EUR (Euro)"), QStringLiteral("Italy"), false, false, 1, 0},
        {"unknown currency", unknown.get(), QString(), QStringLiteral("Italy"), true, false, 3, 2},
    };
    for (const auto& c : cases) {
        const TLibrarySheetForm sheet = LibrarySheet::Of(*c.Library, currencies, nations);
        EXPECT_EQ(sheet.Guid, c.Library->Guid) << c.Name;
        EXPECT_EQ(sheet.Name, c.Library->ShortDescription) << c.Name;
        EXPECT_EQ(sheet.Currency, c.Currency) << c.Name;
        EXPECT_EQ(sheet.Nation, c.Nation) << c.Name;
        EXPECT_EQ(sheet.ShowCurrency, c.ShowCurrency) << c.Name;
        EXPECT_EQ(sheet.ShowNation, c.ShowNation) << c.Name;
        EXPECT_EQ(sheet.DeviceCount, c.Devices) << c.Name;
        EXPECT_EQ(sheet.CableCount, c.Cables) << c.Name;
    }
    EXPECT_EQ(LibrarySheet::Of(*Main, currencies, nations).Version, 12);
    // Show takes the same library through the UI services, so the sheet arrives as a form request
    // in the fixture's Ui.
    LibrarySheet::Show(*Main);
    EXPECT_EQ(Ui.FormRequest<TLibrarySheetForm>().Guid, Main->Guid);
}

} // namespace
