// The print dialog every print form shares: the project's tree with and without frozen copies,
// the object shown for a node, and the printer box with the printer's properties confirmed or
// cancelled.

#include "EngineTexts.h"
#include "PrintFormsKit.h"
#include "QuotePrint.h"
#include "StampaModel.h"
#include "StampaSchemaModel.h"
#include "TestPointPrint.h"
#include "ValuteNazioni.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace printkit;

namespace {

// Flattens the model's tree to one string per node, indented by two spaces for each level, so that
// a single list comparison checks order, depth and text together: a sheet at level 2 reads "
// Foglio1".
QStringList TreeRows(const TStampaModel& model) {
    QStringList rows;
    for (const TPrintTreeNode& node : model.Tree())
        rows.append(QString(node.Level * 2, QLatin1Char(' ')) + node.Text);
    return rows;
}

TEST(Stampa, TheTreeListsGroupsDepthFirstThenSheetsAndFrozenCopiesOnlyWhenAsked) {
    TPrinterKit printer;
    TProjectKit kit;
    TGruppoFogli& sub = kit.NewGroup(kit.Group->SubGroups(), QStringLiteral("Sotto"));
    kit.NewSheet(sub, QStringLiteral("Foglio3"));
    TFoglio& frozen = kit.NewSheet(*kit.Group, QStringLiteral("Copia"));
    frozen.SetFrozen(true, false);
    kit.NewGroup(kit.P().Groups(), QStringLiteral("Gruppo2"));

    TStampaModel model(printer.Environment);
    model.SetProject(&kit.P());
    // Within Gruppo1 the subgroup and its sheet stand before the group's own sheets, and those
    // keep the order in which they were added: Foglio1, then Copia.
    EXPECT_EQ(TreeRows(model), QStringList({"Impianto", "  Gruppo1", "    Sotto", "      Foglio3", "    Foglio1",
                                            "    Copia", "  Gruppo2"}));
    // Setting a project selects the root, node 0, and makes the project itself the selected
    // object. std::get throws if the variant holds another kind, which fails the test too.
    EXPECT_EQ(model.SelectedNode(), 0);
    EXPECT_EQ(std::get<const TProgetto*>(model.SelectedObject()), &kit.P());

    // The list is filled again without the frozen copies; SetProject above had included them.
    model.FillProjectTree(false);
    EXPECT_EQ(TreeRows(model),
              QStringList({"Impianto", "  Gruppo1", "    Sotto", "      Foglio3", "    Foglio1", "  Gruppo2"}));
}

// The program and the tool take the nation of the main library; a form made afterwards prints
// in its language (where the engine's texts of that language are installed). Without a main
// library, or with a nation the list lacks, the reports keep their own language.
TEST(Stampa, TheReportsSpeakTheLanguageOfTheMainLibrarysNation) {
    // The manager is shared by the whole test process, so its folder and the presence of the
    // engine's module are noted before anything is changed.
    TrpResourceManager& manager = TrpResourceManager::Get();
    const QString folderBefore = manager.ModuleFolder();
    const bool hadModule = manager.Modules().contains(EngineModuleName());
    const QTemporaryDir folder;
    for (const char* extension : {"ita", "fra", "esp", "eng"}) {
        // One small text file for each language, told apart by its extension. The QFile ends with
        // each turn of the loop, which closes and writes out the file before the manager is
        // pointed at the folder.
        QFile module(QDir(folder.path()).filePath(EngineModuleName() + u'.' + QLatin1String(extension)));
        ASSERT_TRUE(module.open(QIODevice::WriteOnly));
        module.write("engine\t22\t\"Stampa\"\n");
    }
    manager.SetModuleFolder(folder.path());
    manager.AddModule(EngineModuleName());
    // Declared after the temporary folder, so it runs first on the way out, and also when an
    // ASSERT leaves the test early: the manager has its former folder back before the temporary
    // one is deleted.
    const auto restore = qScopeGuard([&] {
        manager.SetLanguage(lgDefault);
        // The module is taken out only if this test put it there.
        if (!hadModule) manager.RemoveModule(EngineModuleName());
        manager.SetModuleFolder(folderBefore);
    });

    // Declared before the printer kit, whose environment points at one of these nations, so that
    // the list outlives the pointer.
    const TListNazione nations;
    TPrinterKit printer;
    // The reports' own language, read before the loop takes a nation; it is the expected value
    // where no nation is found.
    const TrpLanguageType own = TTestPointPrint(printer.Environment).Report().Language();
    struct TCase {
        const char* Nation;
        bool Main;
        const char* Taken; // nullptr: none
        TrpLanguageType Language;
    };
    // DE is in the list of nations, yet its reports come out in English. XX is not in the list,
    // and the last library is French but not the main one: both leave no nation and the reports'
    // own language.
    for (const TCase& c : {TCase{"ITA", true, "ITA", lgItalian}, TCase{"FRA", true, "FRA", lgFrench},
                           TCase{"ESP", true, "ESP", lgSpanish}, TCase{"DE", true, "DE", lgEnglish},
                           TCase{"XX", true, nullptr, own}, TCase{"FRA", false, nullptr, own}}) {
        TListLibrerie libraries;
        auto library = std::make_unique<TLibreria>();
        library->Nation = QLatin1String(c.Nation);
        library->IsMainCatalogue = c.Main;
        libraries.Add(std::move(library));
        // A nation is already set on entry, so the cases that expect none prove that TakeNationOf
        // clears the old one; starting from null, a call doing nothing would pass them.
        printer.Environment.Nation = nations.Item(0); // a nation taken before
        printer.Environment.TakeNationOf(libraries, nations);
        // A missing nation is compared as an empty string, so the case fails with a message
        // instead of dereferencing null.
        if (c.Taken)
            EXPECT_EQ(printer.Environment.Nation ? printer.Environment.Nation->Code : QString(), QLatin1String(c.Taken));
        else
            EXPECT_EQ(printer.Environment.Nation, nullptr) << c.Nation;
        // Every print form's report: the test points, the bill of materials, the schematic.
        EXPECT_EQ(TTestPointPrint(printer.Environment).Report().Language(), c.Language) << c.Nation;
        EXPECT_EQ(TQuotePrint(printer.Environment).Report().Language(), c.Language) << c.Nation;
        // An empty form is enough here, as the language is read without a project.
        TPrintForm schematic;
        EXPECT_EQ(TStampaSchemaModel(schematic, printer.Environment).ReportSchema().Language(), c.Language)
            << c.Nation;
    }
}

// The PDF file a print proposes: the project's name in the project's folder.
TEST(Stampa, ThePdfFileProposedIsTheProjectsNameInItsFolder) {
    TProjectKit kit;
    struct TCase {
        const char* Name;
        const char* FileName;
        QString Proposed;
    };
    // Spaces around the name are dropped, and an empty name falls back to the project file's own.
    // Slashes become underscores, and a name starting with a dot gets one more in front:
    // "../../etc/x" turns into ".._.._etc_x" and then "_.._.._etc_x", so the file stays in the
    // project's folder. A project never saved goes to the home folder.
    const TCase cases[] = {
        {"Condominio Rossi", "/lavori/2026/impianto.qmx", "/lavori/2026/Condominio Rossi.pdf"},
        {"  Scala A  ", "/lavori/impianto.qmx", "/lavori/Scala A.pdf"},
        {"", "/lavori/impianto.qmx", "/lavori/impianto.pdf"},
        {"Via Roma 1/3", "/lavori/impianto.qmx", "/lavori/Via Roma 1_3.pdf"},
        {"../../etc/x", "/lavori/impianto.qmx", "/lavori/_.._.._etc_x.pdf"},
        {"Nuovo", "", QDir::home().filePath("Nuovo.pdf")},
    };
    for (const TCase& c : cases) {
        kit.P().Name = QString::fromUtf8(c.Name);
        kit.P().FileName = QString::fromUtf8(c.FileName);
        EXPECT_EQ(ProposedPdfFile(&kit.P()), c.Proposed) << c.Name;
    }
    // No project gives an empty name.
    EXPECT_EQ(ProposedPdfFile(nullptr), QString());
}

TEST(Stampa, AProjectWithoutGroupsHasItsRootOnlyShownInTheSelectionBox) {
    TPrinterKit printer;
    TProjectKit kit;
    // A project of its own, without the fixture's group.
    TProgetto empty(&kit.Catalogue.Catalogue, nullptr, nullptr);
    empty.Name = QStringLiteral("Vuoto");
    empty.Description = QStringLiteral("niente");
    TStampaModel model(printer.Environment);
    model.SetProject(&empty);
    EXPECT_EQ(TreeRows(model), QStringList({"Vuoto"}));
    EXPECT_EQ(model.SelectedNode(), 0);
    // The boxes are filled by SetProject alone, through the selection of the root, without a
    // click.
    EXPECT_EQ(model.CategoryText(), "Schema");
    EXPECT_EQ(model.NameText(), "Vuoto");
    EXPECT_EQ(model.DescriptionText(), "niente");

    // Without a project: no tree, nothing selected.
    model.SetProject(nullptr);
    EXPECT_TRUE(model.Tree().empty());
    // -1 stands for no selection, as 0 is the root.
    EXPECT_EQ(model.SelectedNode(), -1);
}

TEST(Stampa, ANodeClickedShowsItsObject) {
    TPrinterKit printer;
    TProjectKit kit;
    TStampaModel model(printer.Environment);
    model.SetProject(&kit.P());
    struct TCase {
        int Node;
        const char* Category;
        const char* Name;
        const char* Description;
    };
    // The cases run in this order on one model. Nodes are indices into the tree: 0 the project, 1
    // its group, 2 the sheet. The indices 7 and -1 come after the click on the root because they
    // must leave what that click showed.
    const TCase cases[] = {{1, "Gruppo", "Gruppo1", "Scala A"},
                           {2, "Foglio", "Foglio1", "Piano terra"},
                           {0, "Schema", "Impianto", "Condominio"},
                           {7, "Schema", "Impianto", "Condominio"}, // outside the tree: nothing
                           {-1, "Schema", "Impianto", "Condominio"}};
    for (const TCase& c : cases) {
        model.ProgettoTreeViewClick(c.Node);
        EXPECT_EQ(model.CategoryText(), c.Category) << c.Node;
        EXPECT_EQ(model.NameText(), c.Name) << c.Node;
        EXPECT_EQ(model.DescriptionText(), c.Description) << c.Node;
    }
    EXPECT_EQ(model.SelectedNode(), 0);
    // Another kind of object only becomes the selected object.
    model.ShowObjectInfo(TPrintObject{});
    // A default-made TPrintObject holds std::monostate. It replaces the selected object, while the
    // texts stay those of the last object shown.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(model.SelectedObject()));
    EXPECT_EQ(model.NameText(), "Impianto");
}

TEST(Stampa, ThePrintersPropertiesConfirmedReplaceTheSavedModeCancelledKeepIt) {
    TPrinterKit printer;
    TStampaModel model(printer.Environment);
    EXPECT_EQ(model.PrinterText(), "Office"); // "Default" resolved
    EXPECT_EQ(model.PaperText(), "A4");
    EXPECT_FALSE(model.Landscape());
    // A copy, to compare with after the cancelled dialog.
    const std::optional<TrpDevMode> before = printer.Saved;
    ASSERT_TRUE(before);

    // A reference to the hook that stands in for the printer's properties window; assigning to it
    // changes what the button opens.
    std::function<bool(QPrinter&)>& dialog = TrpCustomPrinter::PropertiesDialog();
    // Changes the orientation and then cancels, so that a model taking over the printer's state
    // without looking at the answer would be caught.
    dialog = [](QPrinter& qprinter) {
        qprinter.setPageOrientation(QPageLayout::Landscape);
        return false;
    };
    EXPECT_FALSE(model.ImpostaButtonClick());
    EXPECT_EQ(printer.Saved, before);
    EXPECT_FALSE(model.Landscape());

    dialog = [](QPrinter& qprinter) {
        qprinter.setPageOrientation(QPageLayout::Landscape);
        qprinter.setPageSize(QPageSize(QPageSize::A3));
        return true;
    };
    EXPECT_TRUE(model.ImpostaButtonClick());
    // The hook outlives this test, so it is emptied before an ASSERT can leave the function;
    // otherwise later tests would get this answer.
    dialog = nullptr;
    ASSERT_TRUE(printer.Saved);
    EXPECT_EQ(printer.Saved->Orientation, TPrinterOrientation::poLandscape);
    EXPECT_EQ(printer.Saved->Paper.Name, "A3");
    EXPECT_TRUE(model.Landscape());
    EXPECT_EQ(model.PaperText(), "A3");
}

TEST(Stampa, AFinishedPrintClosesTheForm) {
    TPrinterKit printer;
    TStampaModel model(printer.Environment);
    int closes = 0;
    model.OnClose = [&] { ++closes; };
    EXPECT_FALSE(model.CloseRequested());
    // One request both sets the flag, which can be asked for later, and calls OnClose once.
    model.RequestClose();
    EXPECT_TRUE(model.CloseRequested());
    EXPECT_EQ(closes, 1);
}

} // namespace
