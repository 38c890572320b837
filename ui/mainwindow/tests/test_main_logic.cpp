/*
 * Runs the main window's logic through its commands against a recording view and scripted dialog
 * answers, then checks what the view was told, what the model holds and which requests were made.
 * Answers are queued on UI before the action that asks for them, and UI.Clear() between steps lets
 * a later count start at zero. Start-up cases change the data folder or the start-up record before
 * Start, which reads them. The drawing tests begin with the two-sheet project open and drawn; the
 * tree tests begin with two groups holding three sheets.
 */
#include "MainFixture.h"

#include "WidgetEnvironment.h"

#include "Cavi.h"
#include "ConversionPageForm.h"
#include "DialoghiPrezzi.h"
#include "DialoghiProgetto.h"
#include "DrawBox.h"
#include "ElementForms.h"
#include "Etichette.h"
#include "FigureStream.h"
#include "FileAccess.h"
#include "Foglio.h"
#include "GruppoFogli.h"
#include "Impostazioni.h"
#include "JCad.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "OndaError.h"
#include "Prezzi.h"
#include "ProgettoFile.h"
#include "Qmcad1.h"
#include "SchedaLibreria.h"
#include "SearchForms.h"
#include "SheetForms.h"
#include "UpdateSettings.h"
#include "UpgradeForm.h"

#include <QFileInfo>
#include <QImage>
#include <climits>
#include <functional>

#include <map>

namespace {

// ---- start-up

TEST_F(MainLogicTest, StartupWithoutTheToolsLibraryShows153AndMakesNoProject) {
    // The fixture's SetUp has already copied both catalogue files, so the tools library has to be
    // taken away before Start reads the folder.
    ASSERT_TRUE(QFile::remove(Folders.ProgramData() + QStringLiteral("QMTools.dat")));
    EXPECT_FALSE(Start());
    ASSERT_EQ(UI.Requests().size(), 1);
    EXPECT_EQ(UI.Requests()[0].MsgKind, TMsgKind::Error);
    // The built-in text, then the file and what is wrong with it.
    const QString text = UI.Requests()[0].Text;
    EXPECT_TRUE(text.startsWith(MessageText(153))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("QMTools.dat")) && text.contains(QStringLiteral("does not exist")))
        << text.toStdString();
    EXPECT_EQ(Logic->Project(), nullptr);
}

// The libraries load as they normally do and just the currency code they report is replaced, so
// the refusal comes from the currency and not from a missing or unreadable file.
TEST_F(MainLogicTest, StartupRefusesACatalogueCurrencyTheBuiltInListLacks) {
    Logic = std::make_unique<TMainLogic>(View, nullptr);
    TMainStartup startup = Startup();
    // Copied out before the member is overwritten: the wrapper below calls this copy. Calling
    // startup.LoadLibraries from inside it instead would make the wrapper call itself.
    const auto load = startup.LoadLibraries;
    startup.LoadLibraries = [load](TListLibrerie& libraries, IProgressSink* sink) {
        TStartupLibraries loaded = load(libraries, sink);
        loaded.CurrencyCode = QStringLiteral("XXX");
        return loaded;
    };
    EXPECT_FALSE(Logic->Start(startup));
    ASSERT_EQ(UI.Requests().size(), 1);
    // The bare text this time, with no file named after it, unlike the case of the missing tools
    // library.
    EXPECT_EQ(UI.Requests()[0].Text, MessageText(153));
    EXPECT_EQ(Logic->Project(), nullptr);
}

// A start with nothing to open must leave the window usable by itself: a library tree with the
// main catalogue first, a project with a sheet, and no question asked on the way.
TEST_F(MainLogicTest, StartupMakesTheFirstProjectAndTheLibraryTree) {
    ASSERT_TRUE(Start());
    ASSERT_NE(Logic->Project(), nullptr);
    EXPECT_TRUE(UI.Requests().isEmpty());
    EXPECT_GT(View.Steps, 0); // the libraries reported their progress
    ASSERT_NE(View.LibraryRoot, nullptr);
    EXPECT_EQ(View.LibraryRoot->Text, CaptionText(344));
    ASSERT_GE(View.LibraryRoot->ChildCount(), 1);
    EXPECT_EQ(View.LibraryRoot->Child(0).Image, tiMainCatalogue);
    EXPECT_GT(View.LibraryRoot->Child(0).ChildCount(), 0);
    // One group with one sheet, the sheet current and selected.
    ASSERT_NE(View.ProjectRoot, nullptr);
    ASSERT_NE(View.Selected, nullptr);
    EXPECT_EQ(View.Selected->Kind, TNodeKind::Sheet);
    EXPECT_EQ(View.Selected->Sheet, Logic->Project()->CurrentSheet());
    // The recording view starts with Tool at -1, so a 0 shows that the selection tool was really
    // announced and not just left at a default.
    EXPECT_EQ(View.Tool, 0);
}

// A connector cannot be picked from the tree, so a library with nothing else in it must not add a
// node. The library is built by hand with one group and one connector, added to the list, and the
// tree is then refreshed.
TEST_F(MainLogicTest, ALibraryOfConnectorsOnlyHasNoNode) {
    ASSERT_TRUE(Start());
    auto connectors = std::make_unique<TLibreria>();
    connectors->ShortDescription = QStringLiteral("Connettori");
    auto& group = static_cast<TGruppoDispositivi&>(
        connectors->DeviceGroups->Add(std::make_unique<TGruppoDispositivi>(QStringLiteral("F"), QString())));
    auto item = std::make_unique<TConnettoreLibreria>();
    item->Code = QStringLiteral("CF");
    group.Items->Add(std::move(item));
    // The number is kept and not the root's address, since LibrariesChanged may show the view
    // another tree.
    const int before = View.LibraryRoot->ChildCount();
    Logic->Libraries().Add(std::move(connectors));
    Logic->LibrariesChanged();
    EXPECT_EQ(View.LibraryRoot->ChildCount(), before);
    for (const auto& node : View.LibraryRoot->Children())
        EXPECT_NE(node->Text, QStringLiteral("Connettori"));
}

// The library list offers a device group's devices that are no connectors and have a symbol,
// each with its symbol as an icon, with the library the group lies in; a node that is no device
// group offers nothing.
TEST_F(MainLogicTest, TheLibraryListOffersTheGroupsDevicesWithTheirSymbols) {
    ASSERT_TRUE(Start());
    int groups = 0;
    // A std::function and not a plain lambda, because the visitor calls itself for the children.
    // The second argument carries the nearest library met on the way down.
    std::function<void(const TTreeNode&, TLibreria*)> visit = [&](const TTreeNode& node, TLibreria* library) {
        // A node that names a library replaces the one handed down; the others pass it on. This is
        // how a group deep in the tree gets the library its rows are expected to report.
        if (node.Library) library = node.Library;
        const std::vector<TLibraryListRow> rows = Logic->LibraryListRows(node, clWhite);
        // The cast gives null both for a node without a library group and for a group of another
        // sort, such as cables, so both take the branch that expects no rows.
        auto* group = dynamic_cast<TGruppoDispositivi*>(node.LibraryGroup);
        if (!group) {
            EXPECT_TRUE(rows.empty()) << node.Text.toStdString();
        } else {
            ++groups;
            // The expectation is built from the model with the two conditions of the rule, in the
            // group's own order. The index by index comparison below therefore checks the order of
            // the rows as well as their choice.
            std::vector<TDispositivoLibreria*> expected;
            for (int i = 0; i < group->Items->Count(); ++i)
                if (group->Items->Item(i).Kind != dkConnettore && group->Items->Item(i).Symbol)
                    expected.push_back(&group->Items->Item(i));
            // Stops this visit when the sizes differ, because the loop below indexes expected with
            // the positions of rows.
            ASSERT_EQ(rows.size(), expected.size()) << node.Text.toStdString();
            for (size_t i = 0; i < rows.size(); ++i) {
                EXPECT_EQ(rows[i].Device, expected[i]);
                EXPECT_EQ(rows[i].Library, library);
                EXPECT_EQ(rows[i].Article, expected[i]->Article);
                ASSERT_EQ(rows[i].Icon.size(),
                          QSize(TMainLogic::LibraryIconSide, TMainLogic::LibraryIconSide));
                // The rows were asked for on a white background, so a pixel of another colour
                // belongs to the symbol. More than 20 of them tells a drawn symbol from an empty
                // square.
                int inked = 0;
                for (int y = 0; y < rows[i].Icon.height(); ++y)
                    for (int x = 0; x < rows[i].Icon.width(); ++x)
                        inked += QColor(rows[i].Icon.pixel(x, y)) != QColor(Qt::white);
                EXPECT_GT(inked, 20) << rows[i].Article.toStdString();
            }
        }
        for (const auto& child : node.Children())
            visit(*child, library);
    };
    visit(*Logic->LibraryRoot(), nullptr);
    // Without this a tree that held no device group would pass every check above unnoticed.
    EXPECT_GT(groups, 0);
    // A click on a node ends the insertion.
    TLibreria* main = Logic->Libraries().GetMainLibrary();
    Logic->InsertButtonClick(main->FindDevice(QStringLiteral("DER-214")), main);
    // Makes sure the insertion is on first; otherwise the click below would have nothing to end.
    ASSERT_EQ(Logic->CurrentTool(), 1);
    Logic->LibraryNodeClicked();
    EXPECT_EQ(Logic->Project()->GetInsertDeviceItem(), nullptr);
    EXPECT_EQ(Logic->CurrentTool(), 0);
}

// The bill-of-materials view's library tree: the custom products, then each library without
// tool items with its devices and cables down to the articles; a click on an article keeps the
// view (its article goes to the frame's add fields); leaving the view brings the editing tree
// back.
TEST_F(MainLogicTest, TheListViewsLibraryTreeReachesTheArticlesAndKeepsTheView) {
    ASSERT_TRUE(Start());
    TProgettoFile& project = *Logic->Project();
    // One custom product and no labour item, which fixes the shape expected below: the custom
    // heading has a single child.
    auto product = std::make_unique<TProdottoAggiuntivo>();
    product->Article = QStringLiteral("Staffa");
    project.CustomProducts().AdditionalProducts.Add(std::move(product));
    // Kept as an address to compare with, not to be read later: entering or leaving the list view
    // makes ShowTool build the library tree again.
    const TTreeNode* editing = View.LibraryRoot;
    Logic->ListTool();
    ASSERT_EQ(Logic->CurrentTool(), 5);
    ASSERT_NE(View.LibraryRoot, nullptr);
    const TTreeNode& root = *View.LibraryRoot;
    ASSERT_GE(root.ChildCount(), 2);
    EXPECT_EQ(root.Child(0).Text, MessageText(232));
    ASSERT_EQ(root.Child(0).ChildCount(), 1); // no labour: no labour heading
    // Three levels down: the custom products, the heading over one sort of them, the article. The
    // node must point at the product the project owns and not at a copy, so the addresses are
    // compared.
    EXPECT_EQ(root.Child(0).Child(0).Child(0).Product, project.CustomProducts().AdditionalProducts.begin()->get());
    // The tools library is left out; the main catalogue has its devices and cables.
    std::function<const TTreeNode*(const TTreeNode&, const QString&)> find = [&](const TTreeNode& node,
                                                                                const QString& code) -> const TTreeNode* {
        // Tests device and cable alike, so the same search can also prove that a code is absent
        // from the wrong branch. Headings and groups have neither and just lead on to their
        // children.
        if ((node.Device && node.Device->Code == code) || (node.Cable && node.Cable->Code == code)) return &node;
        for (const auto& child : node.Children())
            if (const TTreeNode* found = find(*child, code)) return found;
        return nullptr;
    };
    // Starts at 1 because child 0 is the heading of the custom products, which stands for no
    // library.
    for (int i = 1; i < root.ChildCount(); ++i) EXPECT_FALSE(root.Child(i).Library->HasToolItems());
    const TTreeNode& main = root.Child(1);
    ASSERT_EQ(main.Library, Logic->Libraries().GetMainLibrary());
    ASSERT_EQ(main.ChildCount(), 2);
    EXPECT_EQ(main.Child(0).Text, CaptionText(345));
    EXPECT_EQ(main.Child(1).Text, CaptionText(346));
    const TTreeNode* tap = find(main.Child(0), QStringLiteral("DER-214"));
    ASSERT_NE(tap, nullptr);
    EXPECT_EQ(tap->Kind, TNodeKind::Article);
    EXPECT_NE(find(main.Child(1), QStringLiteral("CAV-5")), nullptr);
    // The device's code was found under the first heading, so its absence here shows that devices
    // and cables are kept apart.
    EXPECT_EQ(find(main.Child(1), QStringLiteral("DER-214")), nullptr);

    Logic->LibraryNodeClicked(tap);
    EXPECT_EQ(Logic->CurrentTool(), 5);
    Logic->SelectButtonClick();
    EXPECT_EQ(Logic->CurrentTool(), 0);
    ASSERT_NE(View.LibraryRoot, nullptr);
    // A different address together with the missing article below shows that the editing tree was
    // built anew and not merely shown again in its list form.
    EXPECT_NE(View.LibraryRoot, editing);
    EXPECT_EQ(View.LibraryRoot->Child(0).Library, Logic->Libraries().GetMainLibrary());
    EXPECT_EQ(find(*View.LibraryRoot, QStringLiteral("DER-214")), nullptr); // no articles in the editing tree
}

// ---- the library searches and popups

namespace {

// The row of the code among the search's rows; -1 when none.
int RowOf(const TQuickSearchForm& form, const QString& code) {
    // The first row with the code wins, and -1 stays -1 when it is put into a form's Index, which
    // the callers check afterwards or would see as nothing selected.
    for (size_t i = 0; i < form.Articles.size(); ++i)
        if (form.Articles[i].Code == code) return static_cast<int>(i);
    return -1;
}

// Searches depth first, the node itself before its children, and matches the code of a device or a
// cable. It finds something only in the list view's tree, as the editing tree has no article
// nodes.
const TTreeNode* FindArticleNode(const TTreeNode& node, const QString& code) {
    if ((node.Device && node.Device->Code == code) || (node.Cable && node.Cable->Code == code)) return &node;
    for (const auto& child : node.Children())
        if (const TTreeNode* found = FindArticleNode(*child, code)) return found;
    return nullptr;
}

// Joins caption and command number, for example the text of caption 357 with "=1", so that one
// list comparison checks the items, their order and what they would run.
QStringList Captions(const TPopupMenu& menu) {
    QStringList captions;
    for (const TPopupItem& item : menu)
        captions.append(item.Caption + QLatin1Char('=') + QString::number(item.Command));
    return captions;
}

} // namespace

// F3 outside the bill of materials: the device search; the device found selected in its
// group's list and made the device to insert; the row kept for the next search.
TEST_F(MainLogicTest, TheDeviceSearchSelectsTheDeviceInItsGroupAndInsertsIt) {
    ASSERT_TRUE(Start());
    TLibreria* main = Logic->Libraries().GetMainLibrary();
    TDispositivoLibreria* tap = main->FindDevice(QStringLiteral("DER-214"));
    ASSERT_NE(tap, nullptr);
    // The view's ChosenDevice hands back this library together with the device last selected in
    // the list. The search selects the device by itself, but the library has to be set here.
    View.ChosenLibrary = main;
    // Filled while the form is being answered and kept outside it, so that the row chosen can be
    // compared with what the logic remembers.
    int row = -1;
    UI.AnswerForm<TQuickSearchForm>(ModalResultOk, [&row](TQuickSearchForm& form) {
        form.Index = row = RowOf(form, QStringLiteral("DER-214"));
    });
    ASSERT_TRUE(Logic->Trigger(QStringLiteral("CercaArticoloinLibreria1")));
    const TQuickSearchForm& asked = UI.FormRequest<TQuickSearchForm>();
    EXPECT_EQ(asked.FormName(), QLatin1String(FormNames::CercaDispositivoLibreria));
    // The row the form was opened with. The answer changed Index afterwards, and the recorded
    // request must not be read as holding that answer.
    EXPECT_EQ(asked.Index, 0);
    for (const TArticleRow& article : asked.Articles) EXPECT_FALSE(article.Connector) << article.Code.toStdString();
    ASSERT_GE(row, 0);
    EXPECT_EQ(Logic->DeviceSearchState(), row);
    ASSERT_NE(View.LibrarySelected, nullptr);
    EXPECT_EQ(View.LibrarySelected->Kind, TNodeKind::DeviceGroup);
    auto* group = dynamic_cast<TGruppoDispositivi*>(View.LibrarySelected->LibraryGroup);
    ASSERT_NE(group, nullptr);
    bool holds = false;
    // Compared by address: the group selected must hold the very item that FindDevice returned,
    // not just one with the same code.
    for (int i = 0; i < group->Items->Count(); ++i) holds = holds || &group->Items->Item(i) == tap;
    EXPECT_TRUE(holds);
    EXPECT_EQ(View.ListDevice, tap);
    EXPECT_EQ(Logic->CurrentTool(), 1);
    EXPECT_EQ(Logic->Project()->GetInsertDeviceItem(), tap);

    // The next search starts on that row; a cancel forgets it and changes nothing.
    View.LibrarySelected = nullptr;
    // A cancelled search must still have opened on the earlier row, which the request shows, and
    // then leave -1 behind. The insertion begun before goes on, as the tool still at 1 shows.
    UI.AnswerForm<TQuickSearchForm>(ModalResultCancel);
    ASSERT_TRUE(Logic->Trigger(QStringLiteral("CercaArticoloinLibreria1")));
    EXPECT_EQ(UI.FormRequest<TQuickSearchForm>().Index, row);
    EXPECT_EQ(Logic->DeviceSearchState(), -1);
    EXPECT_EQ(View.LibrarySelected, nullptr);
    EXPECT_EQ(Logic->CurrentTool(), 1);
}

// In the bill of materials F3 is the article search, whose article's node is selected; the
// library tree's popup offers the library sheet on libraries and the data sheets on articles.
TEST_F(MainLogicTest, TheArticleSearchAndTheLibraryPopupsOfTheListView) {
    ASSERT_TRUE(Start());
    TProgettoFile& project = *Logic->Project();
    // A labour item has neither a device nor a cable, so it exercises the third sort of article.
    // As no product is added, the labour heading will be the first child of the custom products.
    auto labour = std::make_unique<TManodopera>();
    labour->ShortDescription = QStringLiteral("Posa");
    project.CustomProducts().Labour.Add(std::move(labour));

    // The editing view: the library sheet on the level-1 nodes only; the list's data sheet.
    const TTreeNode& editingMain = View.LibraryRoot->Child(0);
    EXPECT_EQ(Captions(Logic->LibraryTreePopup(editingMain)), QStringList{CaptionText(357) + QStringLiteral("=1")});
    ASSERT_GT(editingMain.ChildCount(), 0);
    // A group inside the library is not at the first level, so its popup is empty.
    EXPECT_TRUE(Logic->LibraryTreePopup(editingMain.Child(0)).empty());
    Logic->LibraryPopupCommand(editingMain, TLibraryCommand::LibrarySheet);
    EXPECT_EQ(UI.FormRequest<TLibrarySheetForm>().Guid, editingMain.Library->Guid);
    EXPECT_TRUE(UI.FormRequest<TLibrarySheetForm>().ShowNation);
    TLibreria* main = Logic->Libraries().GetMainLibrary();
    TDispositivoLibreria* tap = main->FindDevice(QStringLiteral("DER-214"));
    EXPECT_EQ(Captions(Logic->LibraryListPopup(tap)), QStringList{MenuText(67) + QStringLiteral("=0")});
    // No device under the pointer means no menu, rather than one whose command would lack its
    // subject.
    EXPECT_TRUE(Logic->LibraryListPopup(nullptr).empty());
    Logic->LibraryListCommand(*tap);
    EXPECT_EQ(UI.FormRequest<TDataSheetForm>().Code, QStringLiteral("DER-214"));

    Logic->ListTool();
    ASSERT_EQ(Logic->CurrentTool(), 5);
    // The same device that had a popup in the editing view has none here: in the list view the
    // articles' menus belong to the tree.
    EXPECT_TRUE(Logic->LibraryListPopup(tap).empty());
    UI.AnswerForm<TQuickSearchForm>(ModalResultOk, [](TQuickSearchForm& form) {
        form.Index = RowOf(form, QStringLiteral("CAV-5"));
    });
    ASSERT_TRUE(Logic->Trigger(QStringLiteral("CercaArticoloinLibreria1")));
    const TQuickSearchForm& asked = UI.FormRequest<TQuickSearchForm>();
    EXPECT_EQ(asked.FormName(), QLatin1String(FormNames::CercaArticoloLibreria));
    ASSERT_FALSE(asked.Articles.empty());
    // Labour comes after the catalogue's articles, so the last row is the item added above: it
    // begins with its name and ends with the text of its sort.
    EXPECT_TRUE(asked.Articles.back().Text.endsWith(QStringLiteral(" - ") + CaptionText(476)));
    EXPECT_TRUE(asked.Articles.back().Text.startsWith(QStringLiteral("Posa ")));
    ASSERT_NE(View.LibrarySelected, nullptr);
    ASSERT_NE(View.LibrarySelected->Cable, nullptr);
    EXPECT_EQ(View.LibrarySelected->Cable->Code, QStringLiteral("CAV-5"));
    EXPECT_EQ(Logic->CurrentTool(), 5);

    const TTreeNode& root = *View.LibraryRoot;
    const TTreeNode& custom = root.Child(0);
    // Custom products, then the labour heading, then the item. This path holds only because no
    // custom product was added, which would have put another heading first.
    const TTreeNode& labourNode = custom.Child(0).Child(0);
    ASSERT_NE(labourNode.Labour, nullptr);
    EXPECT_TRUE(Logic->LibraryTreePopup(custom).empty()); // a level-1 node that is no library
    EXPECT_EQ(Captions(Logic->LibraryTreePopup(root.Child(1))), QStringList{CaptionText(357) + QStringLiteral("=1")});
    EXPECT_EQ(Captions(Logic->LibraryTreePopup(labourNode)),
              QStringList({MenuText(67) + QStringLiteral("=5"), MessageText(235) + QStringLiteral("=6")}));
    const TTreeNode* cable = FindArticleNode(root, QStringLiteral("CAV-5"));
    ASSERT_NE(cable, nullptr);
    EXPECT_EQ(Captions(Logic->LibraryTreePopup(*cable)), QStringList{MenuText(67) + QStringLiteral("=3")});
    Logic->LibraryPopupCommand(*cable, TLibraryCommand::CableSheet);
    // The data sheet is checked by its contents and not just by its being shown, so a command that
    // picked the wrong article would be noticed.
    EXPECT_EQ(UI.FormRequest<TDataSheetForm>().Code, QStringLiteral("CAV-5"));
    Logic->LibraryPopupCommand(labourNode, TLibraryCommand::LabourSheet);
    EXPECT_EQ(UI.FormRequest<TDataSheetForm>().ShortDescription, QStringLiteral("Posa"));

    // The custom products edited from the popup: the tree is built again, the labour item gone.
    UI.AnswerForm<TCustomProductsForm>(ModalResultOk, [](TCustomProductsForm& form) { form.Labour.clear(); });
    Logic->LibraryPopupCommand(labourNode, TLibraryCommand::CustomProducts);
    // Just the address of the old root is used here. The nodes named above belong to the tree that
    // was replaced, so from now on the tree is reached through View.LibraryRoot.
    ASSERT_NE(View.LibraryRoot, &root);
    EXPECT_EQ(project.CustomProducts().Labour.Count(), 0);
    // With no custom product left the heading is gone, and another node has moved up to be the
    // first child.
    EXPECT_NE(View.LibraryRoot->Child(0).Text, MessageText(232));
}

// ---- caption

TEST_F(MainLogicTest, CaptionShowsProjectSheetAndFileOnlyWhenThere) {
    ASSERT_TRUE(Start());
    TProgettoFile& project = *Logic->Project();
    // The parts are added one at a time to this base: first project and sheet, then the file after
    // a save, and at last the file without a sheet.
    const QString base = QStringLiteral("Ondaschema ") + ProgramVersionText();
    EXPECT_EQ(View.Caption, base + " - " + project.Name + ": " + project.CurrentSheet()->Name);
    UI.AnswerFile(true, Path("a.qmx"));
    ASSERT_TRUE(Logic->SaveProjectAs());
    EXPECT_EQ(View.Caption, base + " - " + project.Name + ": " + project.CurrentSheet()->Name + " - " + Path("a.qmx"));
    // With no current sheet the colon and the sheet's name must drop out while the file stays. The
    // rename of the root that follows changes the project's name in the same caption.
    project.SetCurrentSheet(nullptr, true);
    Logic->ProjectTreeRenamed(*Logic->ProjectRoot(), QStringLiteral("Impianto"));
    EXPECT_EQ(View.Caption, base + " - Impianto - " + Path("a.qmx"));
}

// ---- file commands

TEST_F(MainLogicTest, SaveAsOpenAndRecentFiles) {
    ASSERT_TRUE(Start());
    UI.AnswerFile(true, Path("one.qmx"));
    ASSERT_TRUE(Logic->SaveProjectAs());
    EXPECT_TRUE(QFileInfo::exists(Path("one.qmx")));
    EXPECT_EQ(UI.Requests().last().Kind, TUIRequest::TKind::SaveFile);
    EXPECT_EQ(UI.Requests().last().File.DefaultExt, "qmx");
    EXPECT_TRUE(UI.Requests().last().File.OverwritePrompt);
    EXPECT_EQ(UI.Requests().last().Caption, CaptionText(2));
    // True gives the full path and false the form meant for the menu, which the view receives with
    // its number in front. The "&" marks the digit as the menu item's shortcut key.
    EXPECT_EQ(Impostazioni->GetRecentFile(0, true), Path("one.qmx"));
    ASSERT_EQ(View.Recent.size(), 1);
    EXPECT_EQ(View.Recent[0], "&1 " + Impostazioni->GetRecentFile(0, false));

    // No message answer is queued: the project was saved a moment ago, so nothing should be asked.
    Logic->NewProject();
    EXPECT_TRUE(Logic->Project()->FileName.isEmpty());
    UI.AnswerFile(true, Path("one.qmx"));
    Logic->OpenProjectDialog();
    EXPECT_EQ(UI.Requests().last().Kind, TUIRequest::TKind::OpenFile);
    EXPECT_EQ(UI.Requests().last().Caption, CaptionText(1));
    EXPECT_EQ(Logic->Project()->FileName, Path("one.qmx"));
    // Counted since the test began: of the start, the save, the new project and the open, just one
    // showed the work window.
    EXPECT_EQ(View.Works, 1);

    // Eleven files opened keep the ten most recent.
    for (int i = 2; i <= 11; ++i) {
        // Creates f2 to f11, ten files, by saving the same project under each name. The loop after
        // this one opens them again in the same order, which leaves f11 as the newest entry.
        UI.AnswerFile(true, Path(QStringLiteral("f%1.qmx").arg(i)));
        ASSERT_TRUE(Logic->SaveProjectAs());
    }
    for (int i = 2; i <= 11; ++i)
        Logic->OpenProjectFile(Path(QStringLiteral("f%1.qmx").arg(i)));
    EXPECT_EQ(View.Recent.size(), 10);
    EXPECT_EQ(Impostazioni->GetRecentFile(0, true), Path("f11.qmx"));
    // The list holds ten names, so the eleventh and oldest, one.qmx, has been pushed out by f2 to
    // f11.
    EXPECT_FALSE(Impostazioni->RecentFiles().contains(Path("one.qmx")));
    EXPECT_TRUE(View.Recent[9].startsWith("&10 "));

    // A recent file that went away drops out and leaves a new project.
    ASSERT_TRUE(QFile::remove(Path("f5.qmx")));
    // OpenRecentFile counts from 1 and indexOf from 0. The list runs from f11 at 0 down to f2 at
    // 9, so f5 is at 6 and n is 7.
    const int n = Impostazioni->RecentFiles().indexOf(Path("f5.qmx")) + 1;
    Logic->OpenRecentFile(n);
    EXPECT_EQ(View.Recent.size(), 9);
    EXPECT_FALSE(Impostazioni->RecentFiles().contains(Path("f5.qmx")));
    EXPECT_TRUE(Logic->Project()->FileName.isEmpty());
}

// A save that cannot write must count as no save. The window stays open, the changes stay marked,
// the recent files are untouched, and a new project does not replace the one that would be lost.
TEST_F(MainLogicTest, AFailedSaveKeepsTheProjectModifiedAndTheWindowOpen) {
    ASSERT_TRUE(Start());
    Logic->Project()->SetModified(true);
    const QStringList recent = Impostazioni->RecentFiles();
    // The two answers are used in this order: Yes to saving the changes, then the file name, which
    // is asked because the project has none yet. The folder does not exist, so the write fails.
    UI.AnswerMessage(TMsgResult::Yes);
    UI.AnswerFile(true, Path("no/such/folder/x.qmx"));
    EXPECT_FALSE(Logic->CanClose());
    EXPECT_TRUE(Logic->Project()->IsModified());
    EXPECT_EQ(Impostazioni->RecentFiles(), recent);
    // New and open stop too.
    TProgettoFile* before = Logic->Project();
    // Queued again, since the first pair was used up by CanClose.
    UI.AnswerMessage(TMsgResult::Yes);
    UI.AnswerFile(true, Path("no/such/folder/x.qmx"));
    Logic->NewProject();
    // The same address means the project was not replaced.
    EXPECT_EQ(Logic->Project(), before);
}

// Takes the closing question through its answers in turn on one saved project, then through a save
// dialog that is cancelled. The flag is looked at after No and after Yes, because both let the
// window close but just one of them saves.
TEST_F(MainLogicTest, SaveChangesQuestionYesNoCancel) {
    ASSERT_TRUE(Start());
    UI.AnswerFile(true, Path("q.qmx"));
    ASSERT_TRUE(Logic->SaveProjectAs());
    // Unmodified: nothing asked.
    const int asked = UI.Requests().size();
    EXPECT_TRUE(Logic->CanClose());
    EXPECT_EQ(UI.Requests().size(), asked);

    Logic->Project()->SetModified(true);
    UI.AnswerMessage(TMsgResult::Cancel);
    EXPECT_FALSE(Logic->CanClose());
    EXPECT_EQ(UI.Requests().last().Text, MessageText(2));
    EXPECT_EQ(UI.Requests().last().Buttons, TMsgButtons::YesNoCancel);
    UI.AnswerMessage(TMsgResult::No);
    EXPECT_TRUE(Logic->CanClose());
    // No lets the window close without saving, so the project goes on counting as modified. The
    // Yes case below relies on that to be asked again.
    EXPECT_TRUE(Logic->Project()->IsModified());
    UI.AnswerMessage(TMsgResult::Yes);
    EXPECT_TRUE(Logic->CanClose());
    EXPECT_FALSE(Logic->Project()->IsModified());
    // A new project whose save-as dialog is cancelled counts as Cancel.
    Logic->NewProject();
    Logic->Project()->SetModified(true);
    UI.AnswerMessage(TMsgResult::Yes);
    // The answer to the question was Yes, but the file dialog gives no name. Without a saved file
    // the close has to be refused, or the work would be lost.
    UI.AnswerFile(false);
    EXPECT_FALSE(Logic->CanClose());
}

// Start itself does not open the file it was given; the first timer event does. The file is saved
// by one run and handed to the next two, once with the save question cancelled and once with
// nothing in the way.
TEST_F(MainLogicTest, TheCommandLineFileOpensAtTheTimerAfterTheSaveQuestion) {
    ASSERT_TRUE(Start());
    UI.AnswerFile(true, Path("arg.qmx"));
    ASSERT_TRUE(Logic->SaveProjectAs());
    // An open project holds its file locked, so the first logic has to be gone before another one
    // can open arg.qmx.
    Logic.reset();
    ASSERT_TRUE(Start(Path("arg.qmx")));
    EXPECT_TRUE(Logic->Project()->FileName.isEmpty());
    // Makes the timer's open run into the save question, although the project is the fresh one
    // from the start.
    Logic->Project()->SetModified(true);
    UI.AnswerMessage(TMsgResult::Cancel);
    Logic->StartupTimer();
    EXPECT_TRUE(Logic->Project()->FileName.isEmpty());
    EXPECT_EQ(UI.Requests().last().Text, MessageText(2));
    // It is opened once only.
    Logic->StartupTimer();
    // The cancelled attempt used the file up: a second timer event does not try it again.
    EXPECT_TRUE(Logic->Project()->FileName.isEmpty());

    Logic.reset();
    ASSERT_TRUE(Start(Path("arg.qmx")));
    Logic->StartupTimer();
    EXPECT_EQ(Logic->Project()->FileName, Path("arg.qmx"));
}

// A wrong name on the command line must not prevent the start. The program starts as usual and the
// timer then names the file, without first showing a work window for an open that cannot happen.
TEST_F(MainLogicTest, AMissingCommandLineFileIsNamedAndNoWorkWindowShows) {
    ASSERT_TRUE(Start(Path("gone.qmx")));
    // Taken after the start, so that the comparison covers the timer event alone.
    const int works = View.Works;
    Logic->StartupTimer();
    EXPECT_EQ(UI.Requests().last().Text, MessageText(271) + LineBreak + Path("gone.qmx"));
    EXPECT_EQ(View.Works, works);
    EXPECT_TRUE(Logic->Project()->FileName.isEmpty());
}

// An argument whose bytes are no valid text cannot name a file. The problem text is worked out
// before the start, carried in the start-up record, and shown once at the first timer event.
TEST_F(MainLogicTest, ANameThatCannotBeRepresentedIsSaidSoAtTheFirstTimerEvent) {
    Logic = std::make_unique<TMainLogic>(View, nullptr);
    TMainStartup startup = Startup(QString());
    // The two bytes C3 A0 are one accented letter in UTF-8, so this name is fine and gives no
    // problem text.
    EXPECT_TRUE(FileArgumentProblemText("citt\xc3\xa0.qmx").isEmpty()) << "valid UTF-8 names a file";
    // The byte FF cannot occur in UTF-8. The message below shows it spelled out as \xff within the
    // name.
    startup.FileArgumentProblem = FileArgumentProblemText("p\xff.qmx");
    ASSERT_TRUE(Logic->Start(startup));
    const qsizetype before = UI.Requests().size();
    Logic->StartupTimer();
    ASSERT_EQ(UI.Requests().size(), before + 1);
    // In the program's language, as every message of the program, the bad byte shown.
    EXPECT_EQ(UI.Requests().last().Text, MessageText(242) + "\n'p\\xff.qmx'");
    // Pins the wording itself, so that a message in another language would not pass just because
    // both sides read the same table.
    EXPECT_EQ(MessageText(242), QStringLiteral("Impossibile aprire lo schema !"));
    EXPECT_TRUE(Logic->Project()->FileName.isEmpty()) << "no other file looked for";
    // Said once only.
    Logic->StartupTimer();
    EXPECT_EQ(UI.Requests().size(), before + 1);
}

// An update check that records its starts and fills the state with the offer given; the test
// ends it.
class TFakeUpdateCheck : public IUpdateCheck {
public:
    // Records the start and returns at once without calling done, so the check stays running until
    // the test ends it. Versions gets one entry for each start, which makes its size the count of
    // starts.
    int Start(std::shared_ptr<TStatoUpgrade> state, const TUpdateSettings& settings,
              std::function<void(int)> done) override {
        Versions.append(state->InstalledLibraryVersion);
        Settings = settings;
        State = state;
        // The state already holds the offer before done is called, the order a finished check
        // leaves behind.
        state->TakeOffer(Offer);
        Done = std::move(done);
        // The id under which the logic must recognise the end. The tests call Done with 77 and
        // with other numbers to see that only this one counts.
        return 77;
    }
    TUpdateOffer Offer;
    QList<int> Versions;
    TUpdateSettings Settings;
    // Shared with the logic, so a test can tell that the wizard got this same state and not a new
    // one.
    std::shared_ptr<TStatoUpgrade> State;
    std::function<void(int)> Done;
};

// Goes through the conditions one by one: no checker given, switched off, not due, due, and due
// again within the same run. Only the fourth starts a check. The settings handed over and the
// ending by id are then looked at on that one.
TEST_F(MainLogicTest, TheUpdateCheckStartsOnceWhenDueAndEndsByItsId) {
    TFakeUpdateCheck check;
    // None given: nothing starts.
    ASSERT_TRUE(Start());
    Logic->StartupTimer();
    EXPECT_TRUE(View.Status.isEmpty());
    // Switched off, or not due yet: nothing starts.
    Impostazioni->AutoUpdateEnabled = false;
    // The earlier logic was started without a checker, so it is replaced by one that has the
    // recording checker.
    Logic.reset();
    ASSERT_TRUE(Start(QString(), false, &check));
    Logic->StartupTimer();
    EXPECT_TRUE(check.Versions.isEmpty());
    Impostazioni->AutoUpdateEnabled = true;
    // Three days ahead: switched on but not yet due.
    Impostazioni->AutoUpdateNext = QDateTime(QDate::currentDate().addDays(3), QTime(0, 0));
    Logic->StartUpdateCheck();
    EXPECT_TRUE(check.Versions.isEmpty());
    EXPECT_TRUE(View.Status.value(4).isEmpty());

    // Yesterday, so the check is due.
    Impostazioni->AutoUpdateNext = QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0));
    Logic->StartUpdateCheck();
    ASSERT_EQ(check.Versions.size(), 1);
    EXPECT_EQ(check.Versions[0], Logic->Libraries().GetMainLibrary()->Version);
    EXPECT_EQ(View.Status.value(4), "  " + MessageText(288) + " ...");
    // Starting the check already moves the next date beyond today; it does not wait for the check
    // to end.
    EXPECT_GT(Impostazioni->AutoUpdateNext.date(), QDate::currentDate());
    // Once a run.
    Impostazioni->AutoUpdateNext = QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0));
    Logic->StartUpdateCheck();
    // The date was put back to yesterday, so it is due once more. That the count stays at 1 shows
    // that the limit of one check a run is separate from the date.
    EXPECT_EQ(check.Versions.size(), 1);
    // The page, the nation and the proxy go with the check.
    EXPECT_TRUE(check.Settings.Page.endsWith("/vidadovevo/update.html"));
    EXPECT_EQ(check.Settings.Nation, Logic->Libraries().GetMainLibrary()->Nation);
    EXPECT_EQ(check.Settings.Http.TimeoutMs, Impostazioni->HttpTimeout);
    // A stored time of none or less never leaves a transfer without its limit.
    for (const int stored : {0, -5, INT_MIN}) {
        Impostazioni->HttpTimeout = stored;
        // HttpSettingsOf copies just a value above 0. For 0, -5 and the smallest int the limit of
        // a new THttpSettings therefore stays in place.
        EXPECT_EQ(HttpSettingsOf(*Impostazioni).TimeoutMs, THttpSettings().TimeoutMs) << stored;
    }
    Impostazioni->HttpTimeout = 30000;
    EXPECT_EQ(HttpSettingsOf(*Impostazioni).TimeoutMs, 30000);
    // Another id changes nothing; its own clears the panel. Nothing offered: no wizard.
    check.Done(5);
    // The id 5 belongs to no check that was started here, so the panel must still show the running
    // one.
    EXPECT_FALSE(View.Status.value(4).isEmpty());
    check.Done(77);
    EXPECT_TRUE(View.Status.value(4).isEmpty());
    EXPECT_TRUE(UI.Requests().isEmpty());
}

// A check that found a newer program opens the wizard on its offer, with the filled state; an
// older build offered opens nothing.
TEST_F(MainLogicTest, ACheckEndingWithAnOfferOpensTheWizardOnIt) {
    // Two builds, one on each side of the running program: 061 is newer and opens the wizard, 059
    // is older and must not.
    for (const auto& [build, opens] : {std::pair{"061", true}, {"059", false}}) {
        TFakeUpdateCheck check;
        check.Offer = TUpdateOffer{-1, "1.0", build};
        Logic.reset();
        // Drops the requests of the previous turn, so the counts below belong to this build alone.
        UI.Clear();
        ASSERT_TRUE(Start(QString(), false, &check));
        Impostazioni->AutoUpdateEnabled = true;
        Impostazioni->AutoUpdateNext = QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0));
        Logic->StartupTimer();
        // The logic must have passed on a callback before the test calls it: calling an empty
        // std::function would throw.
        ASSERT_TRUE(check.Done);
        // Queued for both builds. For 059 it must be left over, which is checked below as one
        // pending answer.
        UI.AnswerForm<TUpgradeForm>(ModalResultCancel);
        check.Done(76);
        EXPECT_EQ(UI.Requests().size(), 0) << "another id changes nothing";
        check.Done(77);
        ASSERT_EQ(UI.Requests().size(), opens ? 1 : 0) << build;
        if (opens) {
            const TUpgradeForm& form = UI.FormRequest<TUpgradeForm>();
            EXPECT_EQ(form.FormName(), "Tfm_upgrade_ondaschema");
            // The same object that the check filled, so the wizard goes on from the offer found
            // and need not look for it again.
            EXPECT_EQ(form.State, check.State);
            EXPECT_EQ(View.Closes, 0);
        } else {
            EXPECT_EQ(UI.PendingAnswers(), 1);
            // Takes the unused answer away again, as it was meant for a wizard that did not open.
            UI.Clear();
        }
    }
}

// Help - "Ondaschema Update": asks to save a modified project, then the wizard from its start;
// installers handed over close the window (which asks to save as it always does).
TEST_F(MainLogicTest, TheUpdateCommandOpensTheWizardAndAnInstallClosesTheWindow) {
    ASSERT_TRUE(Start());
    EXPECT_TRUE(View.Enabled.contains(QStringLiteral("AggiornamentoOndaschema1")));
    UI.AnswerForm<TUpgradeForm>(ModalResultCancel);
    EXPECT_TRUE(Logic->Trigger(QStringLiteral("AggiornamentoOndaschema1")));
    ASSERT_EQ(UI.Requests().size(), 1);
    const TUpgradeForm& form = UI.FormRequest<TUpgradeForm>();
    // No state: started from the menu, the wizard has no finished check to build on and begins at
    // its first step.
    EXPECT_EQ(form.State, nullptr);
    EXPECT_EQ(form.LibraryVersion, Logic->Libraries().GetMainLibrary()->Version);
    EXPECT_EQ(View.Closes, 0);

    // The flag set in the answer stands for installers that were handed over, which is what makes
    // the logic ask for the window to close.
    UI.AnswerForm<TUpgradeForm>(ModalResultOk, [](TUpgradeForm& answer) { answer.QuitRequested = true; });
    Logic->Trigger(QStringLiteral("AggiornamentoOndaschema1"));
    // The recording view only counts CloseWindow, so the logic stays alive and the test can go on
    // with it.
    EXPECT_EQ(View.Closes, 1);

    // A modified project: Cancel at the question opens nothing.
    Logic->Project()->SetModified(true);
    UI.Clear();
    UI.AnswerMessage(TMsgResult::Cancel);
    Logic->Trigger(QStringLiteral("AggiornamentoOndaschema1"));
    ASSERT_EQ(UI.Requests().size(), 1);
    // The single request is the save question. A wizard opened in spite of the Cancel would have
    // been the second.
    EXPECT_EQ(UI.Requests()[0].Kind, TUIRequest::TKind::MessageBox);
}

// RunGuarded is the place where an exception from a command ends. The test throws inside it and
// expects to get control back, with one error message holding the exception's own text.
TEST_F(MainLogicTest, ACommandThatRaisesShowsOneErrorMessage) {
    ASSERT_TRUE(Start());
    Logic->RunGuarded([] { throw EOndaError(QStringLiteral("Cavo non trovato")); });
    ASSERT_EQ(UI.Requests().size(), 1);
    EXPECT_EQ(UI.Requests()[0].MsgKind, TMsgKind::Error);
    EXPECT_EQ(UI.Requests()[0].Text, "Cavo non trovato");
}

// Three states in turn: the help page missing, the page there and taken by the desktop, the page
// there and refused by the desktop. Only the first may say that the file is missing.
TEST_F(MainLogicTest, HelpOpensThroughTheDesktopOrNamesTheMissingFile) {
    ASSERT_TRUE(Start());
    // True although there is nothing to show: the command ran, and its message is the result.
    EXPECT_TRUE(Logic->Trigger(QStringLiteral("OndaschemaHelp1")));
    ASSERT_FALSE(UI.Requests().isEmpty());
    EXPECT_EQ(UI.Requests().last().Kind, TUIRequest::TKind::MessageBox);
    EXPECT_TRUE(UI.Requests().last().Text.contains(Folders.ProgramData() + "help/index.html"));
    EXPECT_TRUE(UI.Requests().last().Text.startsWith(MessageText(271)));

    ASSERT_TRUE(QDir().mkpath(Folders.ProgramData() + "help"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ONDA_HELP_DIR "/index.html"), Folders.ProgramData() + "help/index.html"));
    Logic->Trigger(QStringLiteral("OndaschemaHelp1"));
    EXPECT_EQ(UI.Requests().last().Kind, TUIRequest::TKind::ShellOpen);
    EXPECT_EQ(UI.Requests().last().Text, Folders.ProgramData() + "help/index.html");
    // The desktop took the page, so the program's own help window must stay closed.
    EXPECT_TRUE(View.HelpShown.isEmpty());
    // The desktop refusing it: the program's own help window shows the page, and nothing
    // claims the file is missing.
    UI.AnswerShellOpen(false);
    const qsizetype requests = UI.Requests().size();
    Logic->Trigger(QStringLiteral("OndaschemaHelp1"));
    // One request more, the attempt with the desktop itself. An added message would have made it
    // two.
    EXPECT_EQ(UI.Requests().size(), requests + 1);
    EXPECT_EQ(UI.Requests().last().Kind, TUIRequest::TKind::ShellOpen);
    EXPECT_EQ(View.HelpShown, Folders.ProgramData() + "help/index.html");
}

// ---- modes, commands and the project's events

TEST_F(MainLogicTest, CalculationModeDisablesEditingAndUndoDoesNothing) {
    // True gives the sheets their drawings, which the switch of mode needs here.
    ASSERT_TRUE(Start(QString(), true));
    const QString file = TwoSheetsCopy();
    Logic->OpenProjectFile(file);
    ASSERT_EQ(Logic->Project()->FileName, file);
    TProgettoFile& project = *Logic->Project();
    // The undo state as the project would announce it after an edit.
    Logic->UndoRedoChanged(true, false, QStringLiteral("X"), QString());
    EXPECT_TRUE(View.Enabled.contains(QStringLiteral("Undo1")));
    // Calculation is possible with the example project, so the switch succeeds and the view gets
    // its calculation layout. Had it been refused, SetWorkMode would have gone back to the
    // selection tool.
    Logic->SetWorkMode(swmCalculation);
    EXPECT_EQ(View.Tool, 4);
    EXPECT_TRUE(View.Calculation);
    for (const char* id : {"Undo1", "UndoButton", "Nuovo1", "Apri1", "Salva1", "InsertButton", "taglia1"})
        EXPECT_FALSE(View.Enabled.contains(QLatin1String(id))) << id;
    for (const char* id : {"SelectButton", "ZoompButton", "PanButton", "cbZoom"})
        EXPECT_TRUE(View.Enabled.contains(QLatin1String(id))) << id;
    // A command that is disabled is refused by Trigger with false, not run and ignored.
    EXPECT_FALSE(Logic->Trigger(QStringLiteral("Undo1")));
    EXPECT_EQ(project.UndoList().Count(), 0);
    Logic->SelectButtonClick();
    EXPECT_FALSE(View.Calculation);
    // The undo state was announced once, before the calculation, and is still known after it. The
    // mode hid it and did not clear it.
    EXPECT_TRUE(View.Enabled.contains(QStringLiteral("Undo1")));
}

// The menu item and the tool button of a command share one state and one caption. With nothing to
// undo or redo the plain captions 25 and 26 show; otherwise 23 and 24 are followed by the name of
// the edit.
TEST_F(MainLogicTest, UndoCaptionsFollowTheUndoState) {
    ASSERT_TRUE(Start());
    Logic->UndoRedoChanged(false, false, QString(), QString());
    EXPECT_EQ(View.Texts["Undo1"], CaptionText(25));
    EXPECT_EQ(View.Texts["UndoButton"], CaptionText(25));
    EXPECT_EQ(View.Texts["Ripeti1"], CaptionText(26));
    EXPECT_EQ(View.Texts["RedoButton"], CaptionText(26));
    for (const char* id : {"Undo1", "UndoButton", "Ripeti1", "RedoButton"})
        EXPECT_FALSE(View.Enabled.contains(QLatin1String(id))) << id;
    Logic->UndoRedoChanged(true, true, QStringLiteral("Sposta"), QStringLiteral("Ruota"));
    EXPECT_EQ(View.Texts["Undo1"], CaptionText(23) + " Sposta");
    EXPECT_EQ(View.Texts["RedoButton"], CaptionText(24) + " Ruota");
    for (const char* id : {"Undo1", "UndoButton", "Ripeti1", "RedoButton"})
        EXPECT_TRUE(View.Enabled.contains(QLatin1String(id))) << id;
}

// The rows run on one drawing in order, and that matters: "abc" and "%" are no numbers, so they
// must leave the 250 set by the row before them.
TEST_F(MainLogicTest, ZoomTextIsClampedAndANumberOnly) {
    ASSERT_TRUE(Start(QString(), true));
    auto* box = dynamic_cast<TPCDrawBox*>(Logic->Project()->CurrentSheet()->SheetDrawing());
    ASSERT_NE(box, nullptr);
    struct TCase {
        const char* Text;
        int Scale;
    };
    // 5 is raised to the lower limit 10 and 3000 cut to the upper limit 2000. In "250 %" the sign
    // is taken off first and the space before it afterwards; "%" alone leaves an empty text, which
    // is no number.
    for (const TCase c : {TCase{"5%", 10}, TCase{"3000", 2000}, TCase{"250 %", 250}, TCase{"abc", 250},
                          TCase{"%", 250}, TCase{"75%", 75}}) {
        Logic->ZoomTextEntered(QLatin1String(c.Text));
        EXPECT_EQ(box->Scale(), c.Scale) << c.Text;
        EXPECT_EQ(View.Zoom, QString::number(c.Scale) + "%") << c.Text;
    }
    // Here the scale comes with the call. The drawing was last set to 75, so the 250% shown cannot
    // have been read from it.
    Logic->ZoomChanged(250);
    EXPECT_EQ(View.Zoom, "250%");
}

// Panning by button belongs to the selection and calculation tools. The connection tool is turned
// on, and the press has to be undone in the view. Afterwards the sheet is taken away, and the
// commands that need one must pass quietly.
TEST_F(MainLogicTest, PanStaysUpOutsideSelectionAndCalculation) {
    ASSERT_TRUE(Start());
    Logic->ConnectButtonClick();
    EXPECT_EQ(View.Tool, 2);
    // Set by hand as if the button had gone down, because the recording view starts with false and
    // the reset would not show.
    View.PanDown = true;
    Logic->PanButtonClick(true);
    EXPECT_FALSE(View.PanDown);
    // Without a current sheet a command needing one does nothing.
    Logic->Project()->SetCurrentSheet(nullptr, true);
    Logic->SelectButtonClick();
    Logic->PanButtonClick(true);
    Logic->ZoomTextEntered(QStringLiteral("50"));
    Logic->Cut();
    Logic->RecalculateCableLengths();
    // An error raised by one of these commands would have been shown as a message, so an empty
    // list means they all returned quietly.
    EXPECT_TRUE(UI.Requests().isEmpty());
}

// LimitsSummary is static and reads the global settings, so no logic is started. The first message
// is 255 plus the limits chosen, the second 258 or 259 by OnlyOutlet, the third 260 or 261 by
// ColorateQuality. The second row gives 256, 258 and 261.
TEST_F(MainLogicTest, TheLimitsSummaryFollowsTheSettings) {
    struct TCase {
        TLimitsChoice Limits;
        bool OnlyOutlet, Quality;
        int Messages[3];
    };
    for (const TCase c : {TCase{TLimitsChoice::Standard, false, false, {255, 259, 261}},
                          TCase{TLimitsChoice::Recommended, true, false, {256, 258, 261}},
                          TCase{TLimitsChoice::Custom, false, true, {257, 259, 260}}}) {
        Impostazioni->SelectLimits(c.Limits);
        Impostazioni->OnlyOutlet = c.OnlyOutlet;
        Impostazioni->ColorateQuality = c.Quality;
        EXPECT_EQ(TMainLogic::LimitsSummary(),
                  (QStringList{MessageText(c.Messages[0]), MessageText(c.Messages[1]), MessageText(c.Messages[2])}));
    }
}

// ---- drawing tools, style controls and the sheet's commands

class MainDrawingTest : public MainLogicTest {
protected:
    // The two-sheet project open with its drawings, the selection tool on.
    void SetUp() override {
        MainLogicTest::SetUp();
        // A fatal failure in SetUp keeps the test's body from running, so the tests can use the
        // project and its drawing without checking for them again.
        ASSERT_TRUE(Start(QString(), true));
        Logic->OpenProjectFile(TwoSheetsCopy());
        ASSERT_NE(Logic->Project(), nullptr);
        ASSERT_NE(Cad(), nullptr);
        // Many tests compare numbers of undo entries. A limit that dropped old entries would
        // disturb those counts.
        Impostazioni->UndoUnlimited = true;
        // Forgets what the start and the open asked, so a test can count its own requests from
        // zero.
        UI.Clear();
    }
    TProgettoFile& Project() { return *Logic->Project(); }
    TFoglio& Sheet() { return *Project().CurrentSheet(); }
    // Looked up at each call, so after a change of sheet it gives the new current sheet's drawing.
    // A pointer kept from before would still mean the old one.
    TJCad* Cad() { return dynamic_cast<TJCad*>(Logic->Project()->CurrentSheet()->SheetDrawing()); }
    int UndoCount() { return Project().UndoList().Count(); }
    // The first figure of the layer that is a T.
    template <class T> TFigure* FirstOf(int layer) {
        // Returned as a TFigure because SelectFigure takes one; a caller that needs more casts it
        // back to T. Null when the layer has no such figure, which the callers test.
        for (TFigure* figure : Cad()->FiguresOfLayer(layer))
            if (dynamic_cast<T*>(figure)) return figure;
        return nullptr;
    }
    // The first cable segment of the sheet, selected alone; its cable.
    TCavo* SelectCableSegment() {
        TFigure* figure = FirstOf<TSegmentFigure>(slBase);
        if (!figure) return nullptr;
        Cad()->SelectFigure(figure);
        // The segment is what gets selected, but the pen values belong to the cable, and so the
        // cable is what the tests watch.
        return dynamic_cast<TSegmentFigure*>(figure)->Cable();
    }
    // The device to insert chosen and the device mode on.
    void StartInsertion() {
        TLibreria* main = Logic->Libraries().GetMainLibrary();
        ASSERT_NE(main, nullptr);
        TDispositivoLibreria* item = main->FindDevice(QStringLiteral("DER-214"));
        ASSERT_NE(item, nullptr);
        Logic->InsertButtonClick(item, main);
        // This assertion ends the helper and not the test that called it, as the earlier ones here
        // do. A failure is still reported against the test.
        ASSERT_EQ(Sheet().GetWorkMode(), swmDevice);
    }
};

// What a save keeps: every sheet's record and its picture, by sheet name.
struct TSheetState {
    // The two parts cover different losses: the record shows a changed value that is not visible,
    // the picture shows a drawing that came out differently from an equal record.
    QByteArray Record;
    QImage Picture;
};

// The work area drawn as the sheet's bitmap export draws it (through a file in the folder).
QImage RenderedSheet(TPCDrawing& drawing, const QString& folder) {
    const QString file = folder + QStringLiteral("/sheet.bmp");
    // Goes through a file because that is how the export works. The same name serves for each
    // sheet in turn, and the image is loaded into memory before the file is removed.
    drawing.SaveAsBitmap(file);
    QImage image(file);
    QFile::remove(file);
    return image;
}

// Keyed by name, so the order of the sheets plays no part in the comparison. It relies on
// different names: a second sheet of the same name would overwrite the first.
std::map<QString, TSheetState> SheetStates(const TProgettoFile& project, const QString& folder) {
    std::map<QString, TSheetState> states;
    for (TFoglio* sheet : project.GetAllSheets()) {
        TMemoryStream record;
        sheet->SaveToStream(record);
        auto* drawing = dynamic_cast<TPCDrawing*>(sheet->SheetDrawing());
        // EXPECT and not ASSERT, since the function returns a value. A missing drawing leaves a
        // null picture, which ExpectSameSheets reports as well.
        EXPECT_NE(drawing, nullptr) << sheet->Name.toStdString();
        states[sheet->Name] = {record.Bytes(), drawing ? RenderedSheet(*drawing, folder) : QImage()};
    }
    return states;
}

void ExpectSameSheets(const std::map<QString, TSheetState>& a, const std::map<QString, TSheetState>& b,
                      const char* when) {
    // Equal sizes, together with each name of a being found in b, mean that neither side has a
    // sheet the other lacks.
    ASSERT_EQ(a.size(), b.size()) << when;
    for (const auto& [name, state] : a) {
        const auto other = b.find(name);
        ASSERT_NE(other, b.end()) << when << ": " << name.toStdString();
        EXPECT_EQ(state.Record, other->second.Record) << when << ": " << name.toStdString();
        // Two null images compare as equal, so an export that failed on both sides would pass the
        // next line without this check.
        EXPECT_FALSE(state.Picture.isNull()) << when;
        EXPECT_TRUE(state.Picture == other->second.Picture) << when << ": " << name.toStdString();
    }
}

// A project opened and saved unchanged reads back the same: fonts that are not installed here
// ("Courier new" of the labels) keep their names, sizes and styles, and the sheets draw alike;
// likewise after a device is placed and undone.
TEST_F(MainDrawingTest, SavingAnOpenedProjectKeepsEverySheetsRecordAndPicture) {
    const QString file = TwoSheetsCopy();
    // Taken once, before anything is saved. Both comparisons below go back to it, so a small
    // change made by each save could not hide by adding up.
    const std::map<QString, TSheetState> opened = SheetStates(Project(), Folders.Root());
    ASSERT_FALSE(opened.empty());
    ASSERT_TRUE(Logic->SaveProject());
    Logic->OpenProjectFile(file);
    ExpectSameSheets(opened, SheetStates(Project(), Folders.Root()), "saved unchanged");

    // One device placed with the device tool, then undone.
    const TDispositivo& first = Sheet().Devices().Item(0);
    // Looked up from a device already on the sheet, by its code and its library, so the item is
    // sure to fit this project.
    TDispositivoLibreria* item = Project().FindDeviceItem(first.Code, first.LibraryId);
    ASSERT_NE(item, nullptr);
    const int devices = Sheet().Devices().Count();
    Logic->InsertButtonClick(item, Project().Libraries()->GetMainLibrary());
    // The drawing is in no window here. It needs a size of its own before a point of the sheet can
    // be turned into a place for the mouse.
    Cad()->SetClientSize(QSize(1000, 700));
    int32_t x = 600, y = 1500;
    // Two steps from the sheet's coordinates to those of the mouse: from the drawing to the
    // painted surface, then from the surface to the panel that receives the input.
    Cad()->DrawingToScreen(x, y);
    const QPoint at = Cad()->SurfaceToPanel(QPoint(x, y));
    // A whole click as a user makes it: the pointer arrives, then the button goes down and up at
    // the same place.
    Cad()->InputMouseMove(Qt::NoModifier, at);
    Cad()->InputMouseDown(Qt::LeftButton, Qt::NoModifier, at);
    Cad()->InputMouseUp(Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(Sheet().Devices().Count(), devices + 1);
    // Leaves the device mode before the undo, so no device is waiting to be placed while the last
    // one is taken back.
    Sheet().SetWorkMode(swmSelection);
    Project().Undo();
    // The count is back, but the records and pictures compared below also prove that nothing else
    // of the placement stayed behind.
    ASSERT_EQ(Sheet().Devices().Count(), devices);
    ASSERT_TRUE(Logic->SaveProject());
    Logic->OpenProjectFile(file);
    ExpectSameSheets(opened, SheetStates(Project(), Folders.Root()), "a device placed and undone");
}

// The shipped examples, calculated, at 100 %: no two labels (device labels, cable lengths,
// device numbers, test-point boxes) overlap on any sheet.
TEST_F(MainLogicTest, TheExamplesLabelsStandApart) {
    ASSERT_TRUE(Start(QString(), true));
    const QStringList examples{TwoSheetsCopy(), "house.qmx", "riser.qmx", "optical.qmx"};
    size_t labelCount = 0;
    for (const QString& example : examples) {
        QString file = example;
        // The first entry is already the full path of a copy; the others are bare names that still
        // have to be copied into the test's folder.
        if (!file.startsWith(u'/')) {
            file = Path(example);
            // QFile::copy does not overwrite, so a file left at this place would make the copy
            // fail.
            QFile::remove(file);
            ASSERT_TRUE(QFile::copy(QStringLiteral(ONDA_EXAMPLES_DIR "/") + example, file)) << example.toStdString();
        }
        Logic->OpenProjectFile(file);
        ASSERT_NE(Logic->Project(), nullptr);
        // Ticks the calculation button, which brings up the results view and with it the labels
        // that exist only there.
        ASSERT_TRUE(Logic->Trigger(QStringLiteral("CalcoloButton"), true));
        for (TFoglio* sheet : Logic->Project()->GetAllSheets()) {
            auto* cad = dynamic_cast<TJCad*>(sheet->SheetDrawing());
            ASSERT_NE(cad, nullptr);
            // Fixed, because the room that a label takes is judged at this scale.
            cad->SetScale(100);
            RenderedSheet(*cad, Folders.Root()); // texts are measured as they are drawn
            struct TLabel {
                QString Name;
                TRect Extent;
            };
            std::vector<TLabel> labels;
            for (const int layer : {int(slText), int(slProgressiveID), int(slTestPoint)}) {
                // Labels on a hidden layer are not seen, so an overlap with them does not count.
                if (cad->LayerAt(layer)->ViewState == vsUnVisible) continue;
                for (TFigure* figure : cad->FiguresOfLayer(layer)) {
                    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
                    // GetExtent gives its largest values first, while TRect is filled as left,
                    // top, right, bottom. The order of the names is therefore different on the
                    // next line.
                    figure->GetExtent(maxX, maxY, minX, minY);
                    labels.push_back({figure->ClassName() + ' ' + figure->Name(), TRect{minX, minY, maxX, maxY}});
                }
            }
            const std::string where = (example + ": " + sheet->Name).toStdString();
            labelCount += labels.size();
            // The inner loop starts after i, so each pair is compared once and no label with
            // itself.
            for (size_t i = 0; i < labels.size(); ++i)
                for (size_t j = i + 1; j < labels.size(); ++j) {
                    const TRect& a = labels[i].Extent;
                    const TRect& b = labels[j].Extent;
                    // Strictly smaller, so labels that merely touch count as overlapping: with
                    // a.Right at 20 and b.Left at 20 the first test fails. One gap in one
                    // direction is enough to be apart.
                    const bool apart = a.Right < b.Left || b.Right < a.Left || a.Bottom < b.Top || b.Bottom < a.Top;
                    EXPECT_TRUE(apart) << where << ": " << labels[i].Name.toStdString() << " ("
                                       << a.Left << "," << a.Top << "-" << a.Right << "," << a.Bottom
                                       << ") over " << labels[j].Name.toStdString() << " (" << b.Left << ","
                                       << b.Top << "-" << b.Right << "," << b.Bottom << ")";
                }
        }
    }
    // Guards against a pass with nothing compared, for instance if the layers were hidden or
    // empty.
    EXPECT_GT(labelCount, 40u);
}

// The View menu's grid and ruler items and the grid bar's buttons show the current sheet's grid
// and rulers at once, and every sheet's as it becomes current.
TEST_F(MainDrawingTest, TheGridAndRulerChoicesShowOnTheCurrentSheet) {
    for (const bool on : {true, false}) {
        // The grid is switched from its menu item and the ruler from its button. After the loop
        // the two are exchanged, so both ways of reaching each choice are covered.
        ASSERT_TRUE(Logic->Trigger(QStringLiteral("VisualizzaGriglia"), on));
        EXPECT_EQ(Cad()->Grids(), on);
        ASSERT_TRUE(Logic->Trigger(QStringLiteral("RighelloButton"), on));
        EXPECT_EQ(Cad()->RulerVisible(), on);
    }
    ASSERT_TRUE(Logic->Trigger(QStringLiteral("GrigliaButton"), true));
    ASSERT_TRUE(Logic->Trigger(QStringLiteral("VisualizzaRighello"), true));
    EXPECT_TRUE(Cad()->Grids());
    EXPECT_TRUE(Cad()->RulerVisible());
    TFoglio* other = nullptr;
    for (TFoglio* sheet : Project().GetAllSheets())
        if (sheet != &Sheet()) other = sheet;
    ASSERT_NE(other, nullptr);
    // The other sheet was not current when the ticks were set, so its drawing can only have got
    // them on becoming current. From here Cad() means that sheet's drawing.
    Project().SetCurrentSheet(other, true);
    EXPECT_TRUE(Cad()->Grids());
    EXPECT_TRUE(Cad()->RulerVisible());
}

// For each tool the table names the figure class drawn, the layer it goes to and the kind of style
// controls: 1 for a pen, 2 for pen and brush, 3 for a font, 0 for none. The last two rows are menu
// items that must do the same as their buttons.
TEST_F(MainDrawingTest, EachDrawingToolGivesTheDrawingModeItsFigureClassLayerAndStyleControls) {
    // The graphics are hidden beforehand, so that a visible draw layer in the loop can only come
    // from the tool being on.
    Logic->SetViewChoice(QStringLiteral("VisualizzaGrafica"), false);
    ASSERT_FALSE((Cad()->LayerAt(slDraw)->ViewState == vsVisible));
    struct TCase {
        const char* Id;
        const char* FigureClass;
        int Layer;
        int StyleKind;
    };
    for (const TCase c :
         {TCase{"LineaButton", "TPCLine", slDraw, 1}, TCase{"CerchioButton", "TPCCircle", slDraw, 2},
          TCase{"RectButton", "TPCRectangle", slDraw, 2},
          TCase{"TextButton", "TPCMultiLineDraw", slTextDraw, 3},
          TCase{"ImageButton", "TPCImmagineWMF", slDraw, 0},
          TCase{"InserimentoTesto1", "TPCMultiLineDraw", slTextDraw, 3},
          TCase{"InserimentoImmagine1", "TPCImmagineWMF", slDraw, 0}}) {
        // Returns to the selection before each row, so that no tool profits from what the previous
        // one left set.
        Logic->SelectButtonClick();
        // Cleared so that a name left from the previous row cannot stand for the one expected.
        View.DrawingButton.clear();
        ASSERT_TRUE(Logic->Trigger(QLatin1String(c.Id))) << c.Id;
        EXPECT_EQ(Sheet().GetWorkMode(), swmFreeLine) << c.Id;
        EXPECT_EQ(Logic->CurrentTool(), 3) << c.Id;
        EXPECT_EQ(View.Tool, 3) << c.Id;
        // The menu items press their buttons.
        const QString button = QLatin1String(c.Id).startsWith(QLatin1String("Inserimento"))
                                   ? QLatin1String(c.Id[11] == 'T' ? "TextButton" : "ImageButton")
                                   : QLatin1String(c.Id);
        EXPECT_EQ(View.DrawingButton, button) << c.Id;
        EXPECT_EQ(Logic->StyleKind(), c.StyleKind) << c.Id;
        EXPECT_EQ(View.Style.Kind, c.StyleKind) << c.Id;
        EXPECT_EQ(Cad()->DrawingToolClass(), QLatin1String(c.FigureClass)) << c.Id;
        EXPECT_EQ(Cad()->ToolClassName, QLatin1String(c.FigureClass)) << c.Id;
        EXPECT_EQ(Cad()->ActiveLayer(), c.Layer) << c.Id;
        // The draw layer shows whatever the tick, whose item is off meanwhile.
        EXPECT_TRUE((Cad()->LayerAt(slDraw)->ViewState == vsVisible)) << c.Id;
        EXPECT_FALSE(View.Enabled.contains(QStringLiteral("VisualizzaGrafica"))) << c.Id;
    }
    Logic->SelectButtonClick();
    EXPECT_EQ(View.Style.Kind, 0);
    // ShowTool shows the layer while a drawing tool is on or the choice is ticked. The tick is
    // still off, so leaving the tool hides the layer again.
    EXPECT_FALSE((Cad()->LayerAt(slDraw)->ViewState == vsVisible));
    EXPECT_TRUE(View.Enabled.contains(QStringLiteral("VisualizzaGrafica")));
    // The line tool after another draws lines again.
    Logic->Trigger(QStringLiteral("CerchioButton"));
    Logic->Trigger(QStringLiteral("LineaButton"));
    // Here one tool follows another with no selection between them, so the class has to be
    // replaced while the drawing mode is already on.
    EXPECT_EQ(Cad()->DrawingToolClass(), "TPCLine");
    EXPECT_EQ(Cad()->ActiveLayer(), slDraw);
}

// The style is chosen with no drawing tool on, and must be there when a tool is. Each tool then
// shows just the part its figures use, with the rest left at the defaults of TStyleControls.
TEST_F(MainDrawingTest, TheDrawingToolsShowTheDefaultStyle) {
    Logic->StyleColorChosen(fsPenColor, 0x0000FF);
    // Widths start at 1 and items at 0: item 2 is stored as width 3, and showing width 3 gives
    // item 2 again.
    Logic->StyleItemChosen(fsPenWidth, 2);
    Logic->StyleItemChosen(fsPenStyle, 1);
    Logic->StyleColorChosen(fsBrushColor, 0x00FFFF);
    Logic->StyleItemChosen(fsBrushStyle, 6);
    Logic->FontChosen(QStringLiteral("Courier"), QStringLiteral("14"));
    Logic->Trigger(QStringLiteral("LineaButton"));
    TStyleControls line;
    line.Kind = 1;
    line.PenColor = 0x0000FF;
    line.PenWidthItem = 2;
    line.PenStyleItem = 1;
    EXPECT_EQ(View.Style, line);
    Logic->Trigger(QStringLiteral("RectButton"));
    // Begins as a copy of the line's controls, since closed figures use the same pen and add a
    // brush.
    TStyleControls closed = line;
    closed.Kind = 2;
    closed.BrushColor = 0x00FFFF;
    closed.BrushStyleItem = 6;
    EXPECT_EQ(View.Style, closed);
    Logic->Trigger(QStringLiteral("TextButton"));
    TStyleControls text;
    text.Kind = 3;
    text.FontName = "Courier";
    text.FontSize = "14";
    EXPECT_EQ(View.Style, text);
    Logic->Trigger(QStringLiteral("ImageButton"));
    // A picture has neither pen, brush nor font, so the controls must equal an untouched set
    // although the default style is filled.
    EXPECT_EQ(View.Style, TStyleControls());
}

// The style reported has a value in each field throughout, and the kind alone decides which of
// them are shown and which combos are enabled. After that come values that no list item stands
// for.
TEST_F(MainDrawingTest, AReportedStyleTurnsTheCombosOfItsKindOnAndShowsItsValues) {
    TFigureStyle style;
    style.Values[fsPenColor] = 0x0000FF;
    style.Values[fsBrushColor] = 0x123456; // no standard colour
    // Shown as item 2 further down, because the list of widths begins with 1.
    style.Values[fsPenWidth] = 3;
    style.Values[fsPenStyle] = 2;
    style.Values[fsBrushStyle] = 7;
    style.FontName = "Arial";
    style.FontSize = 12;
    struct TCase {
        int Kind;
        // One digit for each combo in the order of the combos array, 1 for enabled. "1110000" is
        // the pen's three alone.
        const char*
            Enabled; // cbColorePen cbSizePen cbStylePen cbColoreBrush cbStyleBrush cbComboFont cbFontSize
    };
    const char* const combos[] = {"cbColorePen",  "cbSizePen",   "cbStylePen", "cbColoreBrush",
                                  "cbStyleBrush", "cbComboFont", "cbFontSize"};
    for (const TCase c : {TCase{0, "0000000"}, TCase{1, "1110000"}, TCase{2, "1111100"}, TCase{3, "0000011"},
                          TCase{7, "0000000"}}) {
        // Kind 7 is outside 0 to 3 and is treated as 0, so it must turn everything off and not
        // fail.
        Logic->SelectionStyle(c.Kind, style);
        QString got;
        for (const char* id : combos)
            got += View.Enabled.contains(QLatin1String(id)) ? u'1' : u'0';
        EXPECT_EQ(got, QLatin1String(c.Enabled)) << c.Kind;
        const bool pen = c.Kind == 1 || c.Kind == 2, brush = c.Kind == 2, font = c.Kind == 3;
        EXPECT_EQ(View.Style.PenColor, pen ? std::optional<TColor>(0x0000FF) : std::nullopt) << c.Kind;
        EXPECT_EQ(View.Style.PenWidthItem, pen ? 2 : -1) << c.Kind;
        EXPECT_EQ(View.Style.PenStyleItem, pen ? 2 : -1) << c.Kind;
        EXPECT_EQ(View.Style.BrushColor, brush ? std::optional<TColor>(0x123456) : std::nullopt) << c.Kind;
        EXPECT_EQ(View.Style.BrushStyleItem, brush ? 7 : -1) << c.Kind;
        EXPECT_EQ(View.Style.FontName, font ? "Arial" : "") << c.Kind;
        EXPECT_EQ(View.Style.FontSize, font ? "12" : "") << c.Kind;
        // The other commands do not follow the style.
        EXPECT_TRUE(View.Enabled.contains(QStringLiteral("LineaButton"))) << c.Kind;
    }
    // Values outside the lists show no item.
    struct TOutside {
        int Width, PenStyle, BrushStyle;
    };
    // One row below the lists and one above them. A width of 0 lies under the first value 1, and
    // 11 would be item 10, which the list does not have; both must show as -1.
    for (const TOutside o : {TOutside{0, -1, -1}, TOutside{11, 5, 8}}) {
        style.Values[fsPenWidth] = o.Width;
        style.Values[fsPenStyle] = o.PenStyle;
        style.Values[fsBrushStyle] = o.BrushStyle;
        Logic->SelectionStyle(2, style);
        EXPECT_EQ(View.Style.PenWidthItem, -1) << o.Width;
        EXPECT_EQ(View.Style.PenStyleItem, -1) << o.PenStyle;
        EXPECT_EQ(View.Style.BrushStyleItem, -1) << o.BrushStyle;
    }
    style.FontSize = 0;
    Logic->SelectionStyle(3, style);
    // A size of 0 is shown as an empty text and not as "0".
    EXPECT_EQ(View.Style.FontSize, "");
    // The selection tool's next switch turns them off again.
    Logic->SelectionStyle(2, style);
    Logic->SelectButtonClick();
    EXPECT_FALSE(View.Enabled.contains(QStringLiteral("cbColorePen")));
}

// A choice in a combo has to arrive at three places: the default style of the logic, the copy the
// project keeps, and the selected figure. A cable segment is selected, so the pen values must
// reach its cable, while a brush has nowhere to go there.
TEST_F(MainDrawingTest, AComboChangeGoesToTheDefaultStyleTheProjectAndTheSelectedCable) {
    TCavo* cable = SelectCableSegment();
    ASSERT_NE(cable, nullptr);
    const int32_t colour = cable->PenColor;
    // The cable must not have the colour already, or choosing it would prove nothing and the undo
    // at the end would have nothing to put back.
    ASSERT_NE(colour, 0x0000FF);
    const int firstUndo = UndoCount();
    struct TCase {
        // Choose makes the change as the combo would, and Which and Value say what must then be
        // stored. For the width these differ: item 3 is stored as 4.
        const char* Name;
        std::function<void(TMainLogic&)> Choose;
        TFigureStyleValue Which;
        int Value;
        int32_t TCavo::*Field; // the cable's value that follows; nullptr: the brush, no cable's
    };
    const TCase cases[] = {
        {"pen colour", [](TMainLogic& m) { m.StyleColorChosen(fsPenColor, 0x0000FF); }, fsPenColor, 0x0000FF,
         &TCavo::PenColor},
        {"pen width", [](TMainLogic& m) { m.StyleItemChosen(fsPenWidth, 3); }, fsPenWidth, 4,
         &TCavo::PenWidth},
        {"pen style", [](TMainLogic& m) { m.StyleItemChosen(fsPenStyle, 2); }, fsPenStyle, 2,
         &TCavo::PenStyle},
        {"brush colour", [](TMainLogic& m) { m.StyleColorChosen(fsBrushColor, 0x00FF00); }, fsBrushColor,
         0x00FF00, nullptr},
        {"brush style", [](TMainLogic& m) { m.StyleItemChosen(fsBrushStyle, 5); }, fsBrushStyle, 5, nullptr},
    };
    for (const TCase& c : cases) {
        const int undo = UndoCount();
        const TFigureStyle before = Logic->DefaultStyle();
        c.Choose(*Logic);
        // The rows build on each other, so the expectation is the style as it was plus this one
        // value. A choice that disturbed another field would show.
        TFigureStyle expected = before;
        expected.Values[c.Which] = c.Value;
        EXPECT_EQ(Logic->DefaultStyle(), expected) << c.Name;
        EXPECT_EQ(Project().DefaultFigureStyle(), expected) << c.Name;
        if (c.Field) {
            EXPECT_EQ(cable->*c.Field, c.Value) << c.Name;
            // One choice is one undo step.
            EXPECT_EQ(UndoCount(), undo + 1) << c.Name;
            EXPECT_EQ(Project().UndoList().Count(), undo + 1) << c.Name;
        } else {
            // A brush choice must leave the cable's pen as the first three rows set it: the
            // colour, width 4 and style 2.
            const int32_t pen[] = {cable->PenColor, cable->PenWidth, cable->PenStyle};
            EXPECT_EQ(pen[0], 0x0000FF) << c.Name;
            EXPECT_EQ(pen[1], 4) << c.Name;
            EXPECT_EQ(pen[2], 2) << c.Name;
        }
        // The segment stays selected and its style, its cable's pen, is shown.
        EXPECT_EQ(Cad()->SelectedFigures().size(), 1u) << c.Name;
        EXPECT_EQ(View.Style.Kind, 1) << c.Name;
        // Shown from the cable's own value, so the combos follow what the figure really has and
        // not just what was chosen.
        EXPECT_EQ(View.Style.PenColor, std::optional<TColor>(TColor(cable->PenColor))) << c.Name;
    }
    EXPECT_EQ(View.Style.PenWidthItem, 3);
    EXPECT_TRUE(Project().IsModified());
    // Undo puts the cable's colour back.
    for (int steps = UndoCount() - firstUndo; steps > 0; --steps)
        Project().Undo();
    // The steps were counted from the state before the first choice, so entries added by the brush
    // rows, if there were any, are taken back too.
    EXPECT_EQ(cable->PenColor, colour);
    // Items outside their lists, and a list item given as a colour, change nothing.
    const TFigureStyle kept = Logic->DefaultStyle();
    const int undo = UndoCount();
    // The first number past the end: the items run from 0 to one less than this.
    Logic->StyleItemChosen(fsPenWidth, TMainLogic::PenWidthItems);
    Logic->StyleItemChosen(fsPenStyle, -1);
    Logic->StyleItemChosen(fsBrushStyle, TMainLogic::BrushStyleItems);
    // The two ways in are kept apart: StyleItemChosen ignores the colour values, and
    // StyleColorChosen takes nothing but them. Otherwise a list position could be stored as a
    // colour.
    Logic->StyleItemChosen(fsPenColor, 3);
    Logic->StyleColorChosen(fsPenWidth, 0x0000FF);
    EXPECT_EQ(Logic->DefaultStyle(), kept);
    EXPECT_EQ(UndoCount(), undo);
}

// The font is the part of the style that comes as two texts, so it can be wrong in either. A valid
// pair changes the default, the project's copy and the selected label; an invalid one must change
// none of them.
TEST_F(MainDrawingTest, AFontChoiceGoesToTheDefaultStyleAndTheSelectedLabel) {
    TFigure* figure = FirstOf<TLabelFigure>(slText);
    ASSERT_NE(figure, nullptr);
    TEtichetta* label = dynamic_cast<TLabelFigure*>(figure)->Label();
    ASSERT_NE(label, nullptr);
    Cad()->SelectFigure(figure);
    const int undo = UndoCount();
    // The blanks around both texts are trimmed before they are read and stored.
    Logic->FontChosen(QStringLiteral(" Courier "), QStringLiteral(" 14 "));
    EXPECT_EQ(Logic->DefaultStyle().FontName, "Courier");
    EXPECT_EQ(Logic->DefaultStyle().FontSize, 14);
    EXPECT_EQ(Project().DefaultFigureStyle(), Logic->DefaultStyle());
    EXPECT_EQ(label->GetFontCopy().Name, "Courier");
    EXPECT_EQ(label->GetFontCopy().Size, 14);
    EXPECT_EQ(UndoCount(), undo + 1);
    EXPECT_EQ(View.Style.FontName, "Courier");
    // A size that is no whole number from 1 to the largest, or no name, changes nothing.
    for (const char* size : {"", "abc", "0", "-3", "12.5", "1000"}) {
        Logic->FontChosen(QStringLiteral("Arial"), QLatin1String(size));
        EXPECT_EQ(Logic->DefaultStyle().FontName, "Courier") << size;
        EXPECT_EQ(label->GetFontCopy().Size, 14) << size;
    }
    Logic->FontChosen(QString(), QStringLiteral("10"));
    EXPECT_EQ(Logic->DefaultStyle().FontSize, 14);
    // Still the single entry of the first choice: a refused font adds no undo step.
    EXPECT_EQ(UndoCount(), undo + 1);
    // The largest size itself is still accepted, which fixes the limit as inclusive.
    Logic->FontChosen(QStringLiteral("Arial"), QString::number(TMainLogic::MaxFontSize));
    EXPECT_EQ(label->GetFontCopy().Size, TMainLogic::MaxFontSize);
}

// "Default" and the empty name are dropped from the input and the standard entry is put in front.
// The second "Arial" goes, but "arial" stays, as only identical names are merged. Case decides
// just between otherwise equal names, so "serif" still comes before "Zapf".
TEST_F(MainDrawingTest, FontComboNamesStartWithDefaultThenSortedOnce) {
    EXPECT_EQ(TMainLogic::FontComboNames({"serif", "Arial", "Default", "", "Zapf", "arial", "Arial"}),
              (QStringList{"Default", "Arial", "arial", "serif", "Zapf"}));
    EXPECT_EQ(TMainLogic::FontComboNames({}), QStringList{"Default"});
    EXPECT_EQ(TMainLogic::FontComboSizes().first(), "6");
    EXPECT_EQ(TMainLogic::FontComboSizes().last(), "72");
}

// The same five commands act on different things depending on the mode: the ghost of the device to
// insert, the selected figures, or nothing at all in the cable mode.
TEST_F(MainDrawingTest, TransformsTurnTheGhostInTheDeviceModeAndTheSelectionInTheSelectionMode) {
    StartInsertion();
    struct TCase {
        const char* Id;
        int Turns, Mirror;
    };
    // From no turn: right is three quarter turns, left one; the mirrors flip the mirror state
    // (a vertical mirror is a mirror and a half turn).
    for (const TCase c : {TCase{"Ruota90DX1", 3, 0}, TCase{"Ruota90Sx1", 1, 0}, TCase{"Ruota1801", 2, 0},
                          TCase{"MirrorOrizzontale1", 0, 4}, TCase{"MirrorVerticale1", 2, 4}}) {
        // Reset for each row, because the turns and the mirror would otherwise add to those of the
        // row before.
        Cad()->GhostTurns = 0;
        Cad()->GhostMirror = 0;
        const int undo = UndoCount();
        EXPECT_TRUE(Logic->Trigger(QLatin1String(c.Id))) << c.Id;
        EXPECT_EQ(Cad()->GhostTurns, c.Turns) << c.Id;
        EXPECT_EQ(Cad()->GhostMirror, c.Mirror) << c.Id;
        // The ghost is not part of the sheet yet, so turning it must leave no undo entry.
        EXPECT_EQ(UndoCount(), undo) << c.Id;
    }
    // The selection tool turns the selected device, one undo entry, the ghost left alone.
    Logic->SelectButtonClick();
    TFigure* symbol = FirstOf<TDeviceSymbol>(slBase);
    ASSERT_NE(symbol, nullptr);
    Cad()->SelectFigure(symbol);
    // Zero again, so that a turn that went to the ghost by mistake would be seen.
    Cad()->GhostTurns = 0;
    const int undo = UndoCount();
    EXPECT_TRUE(Logic->Trigger(QStringLiteral("Ruota1801")));
    EXPECT_EQ(UndoCount(), undo + 1);
    EXPECT_EQ(Cad()->GhostTurns, 0);
    // In the cable mode nothing turns.
    Logic->ConnectButtonClick();
    ASSERT_EQ(Sheet().GetWorkMode(), swmCable);
    Cad()->SelectFigure(symbol);
    // The command is enabled and runs, hence true, but the selected symbol stays as it is: the
    // undo count does not grow.
    EXPECT_TRUE(Logic->Trigger(QStringLiteral("Ruota1801")));
    EXPECT_EQ(UndoCount(), undo + 1);
    EXPECT_EQ(Cad()->GhostTurns, 0);
}

// While a text field has the focus, these shortcuts must not act on the sheet behind it. The
// commands still report true in both turns; the difference is in what happens to the drawing.
TEST_F(MainDrawingTest, TheSheetsClipboardSelectAllAndTurnsWaitForTheDrawingsFocus) {
    TFigure* symbol = FirstOf<TDeviceSymbol>(slBase);
    ASSERT_NE(symbol, nullptr);
    const int devices = Sheet().Devices().Count();
    // Without the focus first: the turn with it ends by deleting the device, and its symbol is
    // needed in both.
    for (const bool focus : {false, true}) {
        SCOPED_TRACE(focus);
        View.DrawingFocus = focus;
        // Starts from a known selection, so that just this one device can be turned.
        Cad()->DeselectAllLayers();
        Cad()->SelectFigure(symbol);
        const int undo = UndoCount();
        EXPECT_TRUE(Logic->Trigger(QStringLiteral("Ruota1801")));
        EXPECT_EQ(UndoCount(), undo + (focus ? 1 : 0));
        Cad()->DeselectAllLayers();
        EXPECT_TRUE(Logic->Trigger(QStringLiteral("Selezionatutto1")));
        // With the focus the selection is filled, without it the selection stays as empty as it
        // was made two lines before.
        EXPECT_EQ(Cad()->SelectedFigures().empty(), !focus);
        Cad()->DeselectAllLayers();
        Cad()->SelectFigure(symbol);
        // A Yes lies ready in both turns, so that the focus decides about the deletion and not a
        // missing answer.
        UI.AnswerMessage(TMsgResult::Yes);
        EXPECT_TRUE(Logic->Trigger(QStringLiteral("elimina1")));
        EXPECT_EQ(Sheet().Devices().Count(), devices - (focus ? 1 : 0));
    }
    // The device mode turns its ghost whatever has the focus.
    View.DrawingFocus = false;
    StartInsertion();
    Cad()->GhostTurns = 0;
    EXPECT_TRUE(Logic->Trigger(QStringLiteral("Ruota90DX1")));
    EXPECT_EQ(Cad()->GhostTurns, 3);
}

// Into the results and back, the sheet is painted once, with the ports in their colours; the
// switch's layer changes and recolouring each asked for a repaint of the whole sheet.
TEST_F(MainDrawingTest, AChangeOfModePaintsTheSheetOnceWithWhatItShows) {
    // One reference serves throughout, as the sheet stays the same and only its mode changes.
    TJCad& cad = *Cad();
    int paints = 0;
    // Called for a paint of the surface, so the count tells how often the sheet was really drawn
    // and not how often it was asked to be.
    cad.OnSurfacePaint = [&paints](QObject*) { ++paints; };
    Logic->SetWorkMode(swmCalculation);
    ASSERT_EQ(Logic->CurrentTool(), 4);
    // SetWorkMode holds the painting back while the layers and colours change and lets it go at
    // the end, which makes one paint out of several requests.
    EXPECT_EQ(paints, 1);
    // One paint is of use only if it came last: the picture has to include the changes made during
    // the switch.
    EXPECT_TRUE(cad.PictureCurrent());
    EXPECT_TRUE((cad.LayerAt(slPuntiContatto)->ViewState == vsVisible));
    // A deep copy, so the picture of the results stays as it is while the drawing goes on
    // painting.
    const QImage results = cad.Bitmap().copy();
    Logic->SelectButtonClick();
    EXPECT_EQ(paints, 2);
    EXPECT_TRUE(cad.PictureCurrent());
    EXPECT_NE(cad.Bitmap(), results) << "the results' colours left with their mode";
    Logic->SetWorkMode(swmCalculation);
    EXPECT_EQ(paints, 3);
    // Entering the results a second time gives the same pixels, so nothing of the selection mode
    // stayed in the picture.
    EXPECT_EQ(cad.Bitmap(), results);
    // The callback refers to a local variable of this test, so it must not remain on a drawing
    // that outlives it.
    cad.OnSurfacePaint = nullptr;
}

// Splits the commands into those that change the sheet and those that just look at it. The first
// are lost in the calculation view and on a frozen sheet; saving the picture and the area zoom are
// not.
TEST_F(MainDrawingTest, TheNewCommandsFollowTheModesAndAFrozenSheet) {
    const char* const tools[] = {"LineaButton", "CerchioButton", "RectButton", "TextButton", "ImageButton"};
    const char* const anywhere[] = {"SalvaImmagineSchema1", "ZoomSelButton"};
    for (const char* id : tools)
        EXPECT_TRUE(View.Enabled.contains(QLatin1String(id))) << id;
    for (const char* id : anywhere)
        EXPECT_TRUE(View.Enabled.contains(QLatin1String(id))) << id;
    for (const char* id : {"InserimentoImmagine1", "InserimentoTesto1"})
        EXPECT_TRUE(View.Enabled.contains(QLatin1String(id))) << id;
    // The calculation view: no drawing tools, the picture and the area zoom stay.
    Logic->SetWorkMode(swmCalculation);
    ASSERT_EQ(Logic->CurrentTool(), 4);
    for (const char* id : tools)
        EXPECT_FALSE(View.Enabled.contains(QLatin1String(id))) << id;
    for (const char* id : anywhere)
        EXPECT_TRUE(View.Enabled.contains(QLatin1String(id))) << id;
    EXPECT_FALSE(Logic->Trigger(QStringLiteral("LineaButton")));
    // The refused command left the calculation view on and did not switch to the drawing tool
    // halfway.
    EXPECT_EQ(Logic->CurrentTool(), 4);
    Logic->SelectButtonClick();
    // A frozen sheet: the tools are off and refused.
    TFoglio* frozen = Project().CreateFrozenCopy(Sheet());
    ASSERT_NE(frozen, nullptr);
    // The copy was made in the model directly, so the tree has to be built again before it has a
    // node for that sheet to select.
    Logic->BuildProjectTree();
    Logic->SelectSheetNode(*frozen);
    ASSERT_EQ(Project().CurrentSheet(), frozen);
    for (const char* id : tools) {
        EXPECT_FALSE(View.Enabled.contains(QLatin1String(id))) << id;
        // Checked apart from the enabled state: a shortcut could still trigger a command whose
        // button is grey.
        EXPECT_FALSE(Logic->Trigger(QLatin1String(id))) << id;
    }
    EXPECT_EQ(Logic->CurrentTool(), 0);
    EXPECT_EQ(frozen->GetWorkMode(), swmSelection);
    for (const char* id : anywhere)
        EXPECT_TRUE(View.Enabled.contains(QLatin1String(id))) << id;
}

// Triggering each available item, button and combo where it is enabled reaches its handler on
// the logic; a command still to come is refused.
TEST_F(MainDrawingTest, EveryAvailableCommandReachesItsHandler) {
    int reached = 0;
    for (const TCommandDef& def : MainCommands()) {
        // A menu only holds other items and a separator only divides them, so neither has anything
        // to trigger.
        if (def.Kind == TCommandKind::Menu || def.Kind == TCommandKind::Separator) continue;
        const std::string id = def.Id.toStdString();
        if (!def.Available) {
            // Listed but not available yet: it has to be refused and not fall through to an empty
            // handler.
            EXPECT_FALSE(Logic->Trigger(def.Id)) << id;
            continue;
        }
        // Without modified articles in the project there is nothing to remove.
        if (def.Id == QLatin1String("EliminaProdotti1")) {
            EXPECT_FALSE(Logic->Trigger(def.Id)) << id;
            continue;
        }
        // The selection tool on, undo and redo possible, the style controls of the combo's kind.
        Logic->SelectButtonClick();
        // Set anew for each command, because the one before may have changed the tool, the undo
        // state or even the project.
        Logic->UndoRedoChanged(true, true, QString(), QString());
        for (int kind = 1; kind <= 3; ++kind)
            if (def.StyleKinds & (1u << kind)) {
                // StyleKinds has one bit for each kind: 2 for kind 1, 4 for kind 2, 8 for kind 3.
                // The first kind that suits the combo is shown, which is enough to enable it.
                Logic->ShowStyleControls(kind, Logic->DefaultStyle());
                break;
            }
        // One input serves all the commands, each handler taking the part it needs. A tick keeps
        // the state it starts with, and the item and the texts are values that can be read as
        // numbers.
        TCommandInput input;
        input.Checked = def.InitiallyChecked;
        input.Item = 1;
        input.Text = QStringLiteral("100");
        input.SizeText = QStringLiteral("10");
        const int closes = View.Closes;
        ASSERT_TRUE(Logic->Trigger(def.Id, input)) << id;
        ++reached;
        // Leaving only asks the view to close, which is merely counted here, so the loop can go on
        // to the commands after it.
        if (def.Id == QLatin1String("Esci1")) {
            EXPECT_EQ(View.Closes, closes + 1);
        }
        if (!def.ShowsToolbar.isEmpty()) {
            EXPECT_TRUE(View.Toolbars.value(def.ShowsToolbar)) << id;
        }
        // The loop goes on using the project, so a command that replaces it must leave another one
        // in its place.
        ASSERT_NE(Logic->Project(), nullptr) << id;
    }
    // A lower bound, so that a table that lost most of its commands, or a filter that skipped
    // them, would not pass.
    EXPECT_GT(reached, 80);
    EXPECT_FALSE(Logic->Trigger(QStringLiteral("NoSuchCommand")));
}

// The area zoom takes over the mouse until a band is dragged. While a device is being inserted,
// the pointer already carries the ghost, so the command must leave things as they are.
TEST_F(MainDrawingTest, TheAreaZoomWaitsForTheDragExceptDuringInsertion) {
    auto* box = static_cast<TPCDrawBox*>(Cad());
    EXPECT_TRUE(Logic->Trigger(QStringLiteral("ZoomSelButton")));
    EXPECT_EQ(box->MouseMode(), 1);
    Logic->SelectButtonClick();
    // Back in the selection the waiting has ended without a drag, which also gives the second part
    // a clean beginning.
    ASSERT_EQ(box->MouseMode(), 0);
    StartInsertion();
    // Read and not assumed: what matters is that the command does not change the value the
    // insertion set, whatever it is.
    const int mouseMode = box->MouseMode();
    EXPECT_TRUE(Logic->Trigger(QStringLiteral("ZoomSelButton")));
    EXPECT_EQ(box->MouseMode(), mouseMode);
    EXPECT_EQ(Sheet().GetWorkMode(), swmDevice);
}

// The name is given without an extension and the file is then found under sheet.bmp, so the
// default extension has been added. The picture is read back to see that it is a real bitmap of
// some size.
TEST_F(MainDrawingTest, SaveImageWritesTheSheetAsABitmap) {
    UI.AnswerFile(true, Path("sheet"));
    EXPECT_TRUE(Logic->Trigger(QStringLiteral("SalvaImmagineSchema1")));
    ASSERT_EQ(UI.Requests().size(), 1);
    EXPECT_EQ(UI.Requests()[0].Kind, TUIRequest::TKind::SaveFile);
    EXPECT_EQ(UI.Requests()[0].File.DefaultExt, "bmp");
    const QImage image(Path("sheet.bmp"));
    EXPECT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 100);
    // Cancelled, nothing is written.
    UI.AnswerFile(false);
    EXPECT_TRUE(Logic->Trigger(QStringLiteral("SalvaImmagineSchema1")));
    // Still the one file of the first save: the cancelled dialog wrote no second one.
    EXPECT_EQ(QDir(Folders.Root()).entryList({"*.bmp"}).size(), 1);
}

// ---- trees

class MainTreeTest : public MainLogicTest {
protected:
    // Root -> G1 (S1, S2), G2 (S3) after start-up.
    void SetUp() override {
        MainLogicTest::SetUp();
        ASSERT_TRUE(Start());
        // A new project starts with one group holding one sheet, so a single added sheet makes two
        // in G1.
        TTreeNode& g1 = Logic->ProjectRoot()->Child(0);
        // Each of these commands asks before it acts, so a Yes is queued before each one.
        UI.AnswerMessage(TMsgResult::Yes);
        Logic->ProjectTreeCommand(g1, TTreeCommand::AddSheet);
        UI.AnswerMessage(TMsgResult::Yes);
        Logic->ProjectTreeCommand(*Logic->ProjectRoot(), TTreeCommand::AddGroup);
        UI.AnswerMessage(TMsgResult::Yes);
        // The new group comes without a sheet and gets its first one here. As the last sheet
        // added, it is also the current one when a test begins.
        Logic->ProjectTreeCommand(Logic->ProjectRoot()->Child(1), TTreeCommand::AddSheet);
        // The additions marked the project as modified. The flag is cleared so that a test can
        // tell whether its own action sets it.
        Logic->Project()->SetModified(false);
        UI.Clear();
    }
    TTreeNode& Node(int group, int child = -1, int grandChild = -1) {
        // Goes down by position and stops at the first index left at -1. The nodes are looked up
        // on each call, so after a move the same indices may well mean another node.
        TTreeNode& g = Logic->ProjectRoot()->Child(group);
        if (child < 0) return g;
        return grandChild < 0 ? g.Child(child) : g.Child(child).Child(grandChild);
    }
    // The model's tree as text: groups with their sub-groups and sheets.
    static QString Shape(const TTreeNode& node) {
        QString text = node.Text;
        // A node without children is written without brackets, so an empty group looks like a
        // sheet. A test that needs the difference uses ModelShape.
        if (node.ChildCount() == 0) return text;
        text += u'(';
        for (int i = 0; i < node.ChildCount(); ++i)
            text += (i ? QStringLiteral(" ") : QString()) + Shape(node.Child(i));
        return text + u')';
    }
    QString ModelShape() const {
        QString text;
        // Holds itself by reference so that it can call itself for the sub-groups.
        const std::function<void(const TGruppoFogli&)> group = [&](const TGruppoFogli& g) {
            text += g.Name + u'(';
            // Sub-groups before sheets, the order in which the tree shows them. A blank follows
            // each entry, so G1 with its two sheets reads "G1(S1 S2 )", slightly different from
            // Shape.
            for (int i = 0; i < g.SubGroups().Count(); ++i) {
                group(g.SubGroups().Item(i));
                text += u' ';
            }
            for (int i = 0; i < g.Sheets().Count(); ++i)
                text += g.Sheets().Item(i).Name + u' ';
            text += u')';
        };
        for (int i = 0; i < Logic->Project()->Groups().Count(); ++i)
            group(Logic->Project()->Groups().Item(i));
        return text;
    }
    QString TreeShape() const { return Shape(*Logic->ProjectRoot()); }
};

// The additions themselves were made in SetUp; here their result is checked, and then that
// answering No leaves the tree as it was.
TEST_F(MainTreeTest, GroupsAndSheetsAreAddedInModelAndTree) {
    ASSERT_EQ(Logic->ProjectRoot()->ChildCount(), 2);
    EXPECT_EQ(Node(0).ChildCount(), 2);
    EXPECT_EQ(Node(1).ChildCount(), 1);
    EXPECT_EQ(Node(1, 0).Image, tiSheet);
    EXPECT_EQ(Node(1).Image, tiGroup);
    // The last sheet added is current.
    EXPECT_EQ(Logic->Project()->CurrentSheet(), Node(1, 0).Sheet);
    // A No changes nothing.
    const QString before = TreeShape();
    UI.AnswerMessage(TMsgResult::No);
    Logic->ProjectTreeCommand(Node(0), TTreeCommand::AddSheet);
    EXPECT_EQ(TreeShape(), before);
}

// The text edited in the tree becomes the name in the model. An empty text is refused, and then
// both the name and the node's text must show the old one, with the project still unmodified.
TEST_F(MainTreeTest, RenameTakesTheTextAnEmptyTextKeepsTheName) {
    // This reference is used after each rename, so a rename has to change the node in place and
    // not build the tree again.
    TTreeNode& sheet = Node(0, 1);
    const QString old = sheet.Sheet->Name;
    Logic->ProjectTreeRenamed(sheet, QString());
    EXPECT_EQ(sheet.Sheet->Name, old);
    EXPECT_EQ(sheet.Text, old);
    EXPECT_FALSE(Logic->Project()->IsModified());
    Logic->ProjectTreeRenamed(sheet, QStringLiteral("Scala B"));
    EXPECT_EQ(sheet.Sheet->Name, "Scala B");
    EXPECT_EQ(sheet.Text, "Scala B");
    EXPECT_TRUE(Logic->Project()->IsModified());
    Logic->ProjectTreeRenamed(Node(1), QStringLiteral("Palazzo"));
    EXPECT_EQ(Node(1).Group->Name, "Palazzo");
}

// A drop onto a sheet or a group puts the moved node into the model and the tree in two separate
// steps, which must agree. The four combinations are done one after another on the same tree, so
// each expected shape starts from the one before.
TEST_F(MainTreeTest, TheFourDropsMoveModelAndTreeAlike) {
    // The names are noted first, because the positions mean other nodes after each drop.
    const QString g1 = Node(0).Text, g2 = Node(1).Text;
    const QString s1 = Node(0, 0).Text, s2 = Node(0, 1).Text, s3 = Node(1, 0).Text;
    // Sheet onto sheet: before the target.
    UI.AnswerMessage(TMsgResult::Yes);
    Logic->ProjectTreeDropped(Node(1, 0), Node(0, 0));
    // S3 was dropped on S1 and took the place before it: S3, S1, S2.
    EXPECT_EQ(Shape(Node(0)), g1 + "(" + s3 + " " + s1 + " " + s2 + ")");
    EXPECT_EQ(UI.Requests().last().Text, MessageText(4));
    EXPECT_TRUE(Logic->Project()->IsModified());
    // Sheet onto group: last in it.
    UI.AnswerMessage(TMsgResult::Yes);
    // S3 is now the first node of G1, so this takes it back to G2.
    Logic->ProjectTreeDropped(Node(0, 0), Node(1));
    EXPECT_EQ(Shape(Node(1)), g2 + "(" + s3 + ")");
    // Group onto sheet: a sub-group of the sheet's group, before its sheets.
    UI.AnswerMessage(TMsgResult::Yes);
    Logic->ProjectTreeDropped(Node(1), Node(0, 0));
    // G2 has moved down into G1, so a single group is left at the top.
    ASSERT_EQ(Logic->ProjectRoot()->ChildCount(), 1);
    EXPECT_EQ(TreeShape(), Logic->ProjectRoot()->Text + "(" + g1 + "(" + g2 + "(" + s3 + ") " + s1 + " " + s2 + "))");
    // Group onto group: before the target, in the target's list.
    UI.AnswerMessage(TMsgResult::Yes);
    Logic->ProjectTreeCommand(*Logic->ProjectRoot(), TTreeCommand::AddGroup);
    TTreeNode& g3 = Logic->ProjectRoot()->Child(1);
    const QString g3Name = g3.Text;
    UI.AnswerMessage(TMsgResult::Yes);
    // Node(0, 0) is G2 by now, lying inside G1. G3 leaves the top level and goes before it.
    Logic->ProjectTreeDropped(g3, Node(0, 0));
    EXPECT_EQ(Shape(Node(0)), g1 + "(" + g3Name + " " + g2 + "(" + s3 + ") " + s1 + " " + s2 + ")");
    // The model is written out on its own to show the same order as the tree. The empty G3 has its
    // brackets here, which the tree's form leaves out.
    EXPECT_EQ(ModelShape(), g1 + "(" + g3Name + "() " + g2 + "(" + s3 + " ) " + s1 + " " + s2 + " )");
}

// A node moved below itself would cut its whole branch off the tree. The refusal has to come
// before the question, since asking about a move that cannot be made would only mislead.
TEST_F(MainTreeTest, AGroupDroppedIntoItsOwnSubtreeIsRefusedBeforeTheQuestion) {
    UI.AnswerMessage(TMsgResult::Yes);
    Logic->ProjectTreeDropped(Node(1), Node(0, 0)); // G2 becomes a sub-group of G1
    const QString tree = TreeShape(), model = ModelShape();
    UI.Clear();
    // No answer is queued for these three drops. A question asked all the same would appear among
    // the requests, which must stay empty.
    Logic->ProjectTreeDropped(Node(0), Node(0, 0));    // G1 onto its sub-group
    Logic->ProjectTreeDropped(Node(0), Node(0, 0, 0)); // onto a sheet below it
    Logic->ProjectTreeDropped(Node(0), Node(0, 1));    // onto its own sheet
    EXPECT_TRUE(UI.Requests().isEmpty());
    EXPECT_EQ(TreeShape(), tree);
    // The tree and the model are compared apart, as a refusal that came too late could have
    // changed just one of them.
    EXPECT_EQ(ModelShape(), model);
}

// The popup menu of each kind of node, its items enabled as the node and the registered forms
// allow; its sheet-properties item runs the menu command's operation on that node's sheet.
TEST_F(MainTreeTest, ThePopupMenusFollowTheNodeAndTheForms) {
    const auto items = [this](const TTreeNode& node) {
        QString text;
        // Writes the menu as command numbers, with an x after a disabled one and a dash for a
        // separator: "3 4x 6 7" is four items of which the second is off.
        for (const TPopupItem& item : Logic->ProjectTreePopup(node)) {
            if (item.Caption == QLatin1String("-")) {
                text += QStringLiteral("- ");
                continue;
            }
            text +=
                QString::number(item.Command) + (item.Enabled ? QStringLiteral(" ") : QStringLiteral("x "));
        }
        return text.trimmed();
    };
    EXPECT_EQ(items(*Logic->ProjectRoot()), QStringLiteral("0 5"));
    EXPECT_EQ(items(Node(0)), QStringLiteral("2 - 0 1"));
    EXPECT_EQ(items(Node(0, 0)), QStringLiteral("3 4 6 7"));
    EXPECT_EQ(Logic->ProjectTreePopup(Node(0, 0)).front().Caption, MenuText(59));
    // Without the sheet's and the project's forms their items are off.
    Logic->SetFormAvailable([](const QString& form) {
        // Says no for two forms and yes for the others, so just the items that depend on these two
        // may change.
        return form != QLatin1String(FormNames::ParamsFoglio) &&
               form != QLatin1String(FormNames::ParamsProgetto);
    });
    EXPECT_EQ(items(*Logic->ProjectRoot()), QStringLiteral("0 5x"));
    EXPECT_EQ(items(Node(0, 0)), QStringLiteral("3 4x 6 7"));
    // Back to the usual answer before the rest of the test, which needs the sheet's form.
    Logic->SetFormAvailable(nullptr);
    // A frozen copy takes no frozen copy of its own.
    UI.AnswerMessage(TMsgResult::Yes);
    Logic->ProjectTreeCommand(Node(0, 0), TTreeCommand::FrozenCopy);
    // The frozen copy is added behind the sheets of its group, so it is the last child.
    const TTreeNode& frozen = Node(0).Child(Node(0).ChildCount() - 1);
    ASSERT_TRUE(frozen.Sheet->IsFrozen());
    EXPECT_EQ(items(frozen), QStringLiteral("3 4 6 7x"));
    // The sheet's properties: a renamed sheet renames its node, whichever sheet is current.
    TTreeNode& second = Node(0, 0);
    UI.AnswerForm<TSheetParamsForm>(ModalResultOk,
                                    [](TSheetParamsForm& form) { form.Name = QStringLiteral("Riser"); });
    Logic->ProjectTreeCommand(second, TTreeCommand::SheetProperties);
    EXPECT_EQ(second.Sheet->Name, QStringLiteral("Riser"));
    EXPECT_EQ(second.Text, QStringLiteral("Riser"));
    EXPECT_EQ(View.Selected, &second);
    // The properties belong to the node of the popup. That sheet is not the current one, and
    // changing its name does not make it so.
    EXPECT_NE(Logic->Project()->CurrentSheet(), second.Sheet);
}

// Sheets can be deleted until one that is not frozen is left; without it the project would have
// nothing to edit. The last attempt is refused with message 1, and a group that is not empty with
// message 0.
TEST_F(MainTreeTest, TheLastUnfrozenSheetCannotBeDeleted) {
    UI.AnswerMessage(TMsgResult::Yes);
    Logic->ProjectTreeCommand(Node(0, 0), TTreeCommand::DeleteSheet);
    UI.AnswerMessage(TMsgResult::Yes);
    // The same indices again: after the first deletion S2 has moved up to position 0.
    Logic->ProjectTreeCommand(Node(0, 0), TTreeCommand::DeleteSheet);
    ASSERT_EQ(Node(0).ChildCount(), 0);
    EXPECT_EQ(Logic->Project()->CurrentSheet(), Node(1, 0).Sheet);
    // The view must show the sheet that is left, as the drawings of the deleted ones are gone.
    EXPECT_EQ(View.Shown, Node(1, 0).Sheet);
    UI.AnswerMessage(TMsgResult::Yes);
    Logic->ProjectTreeCommand(Node(1, 0), TTreeCommand::DeleteSheet);
    EXPECT_EQ(UI.Requests().last().Text, MessageText(1));
    EXPECT_EQ(UI.Requests().last().MsgKind, TMsgKind::Error);
    EXPECT_EQ(Node(1).ChildCount(), 1);
    // A group that still holds sheets is refused with message 0.
    UI.AnswerMessage(TMsgResult::Yes);
    Logic->ProjectTreeCommand(Node(1), TTreeCommand::DeleteGroup);
    EXPECT_EQ(UI.Requests().last().Text, MessageText(0));
}

// Both commands add a sheet to the end of the source's group, but a duplicate is meant for further
// work and becomes current, while a frozen copy is a record and leaves the selection where it was.
TEST_F(MainTreeTest, DuplicateAndFrozenCopyNodes) {
    TTreeNode& s1 = Node(0, 0);
    UI.AnswerMessage(TMsgResult::No);
    Logic->DuplicateSheetCommand(s1);
    EXPECT_EQ(Node(0).ChildCount(), 2);
    UI.AnswerMessage(TMsgResult::Yes);
    // Looked up again and not taken from s1, so the command gets the node now at that position.
    Logic->DuplicateSheetCommand(Node(0, 0));
    ASSERT_EQ(Node(0).ChildCount(), 3);
    EXPECT_EQ(Node(0, 2).Image, tiSheet);
    EXPECT_EQ(View.Selected, &Node(0, 2));
    EXPECT_EQ(Logic->Project()->CurrentSheet(), Node(0, 2).Sheet);
    // The question names the sheet to be copied: the placeholder in the message is replaced by the
    // text of its node.
    EXPECT_EQ(UI.Requests().last().Text,
              FillPlaceholders(MessageText(246), {{QStringLiteral("<SCHEMA>"), Node(0, 0).Text}}));

    TTreeNode* selected = Logic->SelectedProjectNode();
    UI.AnswerMessage(TMsgResult::Yes);
    Logic->CreateFrozenCopyCommand(Node(0, 0));
    ASSERT_EQ(Node(0).ChildCount(), 4);
    EXPECT_EQ(Node(0, 3).Image, tiFrozenSheet);
    EXPECT_TRUE(Node(0, 3).Sheet->IsFrozen());
    // Unlike the duplicate, the frozen copy did not take over the selection.
    EXPECT_EQ(Logic->SelectedProjectNode(), selected);
    // A frozen sheet made current disables the editing commands; an editable one enables them.
    Logic->ProjectTreeSelect(Node(0, 3));
    EXPECT_FALSE(View.Enabled.contains(QStringLiteral("InsertButton")));
    EXPECT_FALSE(View.Enabled.contains(QStringLiteral("Edit1")));
    Logic->ProjectTreeSelect(Node(0, 0));
    // Enabled again by the change of sheet alone, so the commands follow the current sheet and do
    // not stay off after a frozen one.
    EXPECT_TRUE(View.Enabled.contains(QStringLiteral("InsertButton")));
}

// The connection works both ways: a click on a node makes its sheet current and shows it, and a
// sheet that the project wants shown selects its node.
TEST_F(MainTreeTest, ASheetClickShowsItsDrawingAndCaption) {
    Logic->ProjectTreeSelect(Node(0, 1));
    EXPECT_EQ(View.Shown, Node(0, 1).Sheet);
    EXPECT_EQ(Logic->Project()->CurrentSheet(), Node(0, 1).Sheet);
    EXPECT_TRUE(View.Caption.endsWith(": " + Node(0, 1).Text));
    // A group click changes nothing in the editing view.
    Logic->ProjectTreeSelect(Node(1));
    // The group has a sheet of its own, yet the view stays with the sheet shown before.
    EXPECT_EQ(View.Shown, Node(0, 1).Sheet);
    // The project asking to show a sheet selects its node.
    Logic->ShowSheet(*Node(1, 0).Sheet);
    EXPECT_EQ(View.Selected, &Node(1, 0));
    EXPECT_EQ(View.Shown, Node(1, 0).Sheet);
}

} // namespace

// The converter the program hands in is the one an older schema (".qmc") reaches.
TEST_F(MainLogicTest, AnOlderSchemaGoesToTheConverterTheProgramHandsIn) {
    // An empty library marked for conversion is enough here: the start must find one, but the
    // recording converter takes nothing from it except its id.
    TLibreria conversion;
    conversion.IsConversionLibrary = true;
    conversion.SaveToFile(Folders.ProgramData() + QStringLiteral("QMLib1.dat"));
    const QString schema = Path(QStringLiteral("old.qmc"));
    QFile file(schema);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Any text will do, because the converter below does not read the stream it is given.
    file.write("Aggiunta");
    file.close();
    struct TRecordingConverter : ISchemaConverter {
        // Stands in for the real converter and does the least that counts as success: it notes the
        // call and the library, then adds a group with one sheet, so that the new project has
        // something to show.
        bool Convert(TProgettoFile& project, TLibreria& library, TStream&) override {
            ++Calls;
            Library = library.Guid;
            project.AddSheet(project.AddSheetGroup(project.Groups()));
            return true;
        }
        int Calls = 0;
        QString Library;
    } converter;
    Logic = std::make_unique<TMainLogic>(View, &Host);
    TMainStartup startup = Startup();
    startup.SchemaConverter = &converter;
    ASSERT_TRUE(Logic->Start(startup));
    // Forgets what the start asked, so an empty list at the end speaks for the open alone.
    UI.Clear();
    Logic->OpenProjectFile(schema);
    EXPECT_EQ(converter.Calls, 1);
    EXPECT_EQ(converter.Library, LibraryIds::Conversion);
    ASSERT_NE(Logic->Project(), nullptr);
    // The result is a new project without a file name, so saving it cannot overwrite the older
    // schema by itself.
    EXPECT_TRUE(Logic->Project()->FileName.isEmpty());
    EXPECT_TRUE(UI.Requests().isEmpty());
}

// Without the conversion library (none beside the program, or one the start refused) an older
// schema is refused with the file expected named, before anything else happens: no progress,
// and the project open before stays open as it was.
TEST_F(MainLogicTest, AnOlderSchemaWithoutTheConversionLibraryLeavesTheOpenProjectAsItWas) {
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "a damaged conversion library" : "no conversion library");
        const QString library = Folders.ProgramData() + QStringLiteral("QMLib1.dat");
        // Nothing is there in the first turn. The removal makes both turns begin from the same
        // folder.
        QFile::remove(library);
        if (damaged) {
            QFile file(library);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not a library");
        }
        // The start succeeds in both turns: a missing or damaged conversion library does not stop
        // the program, it is just not there afterwards.
        ASSERT_TRUE(Start(QString(), true));
        ASSERT_EQ(Logic->ConversionLibrary(), nullptr);
        const QString project = TwoSheetsCopy();
        Logic->OpenProjectFile(project);
        // The address is kept along with the name, the caption and the count of work windows.
        // Together they show that the project was neither closed nor opened again.
        const TProgettoFile* open = Logic->Project();
        ASSERT_NE(open, nullptr);
        ASSERT_EQ(open->FileName, project);
        const QString caption = View.Caption;
        const int works = View.Works;
        const QString schema = Path(QStringLiteral("old.qmc"));
        QFile file(schema);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Aggiunta");
        file.close();
        UI.Clear();
        Logic->OpenProjectFile(schema);
        ASSERT_EQ(UI.Requests().size(), 1);
        EXPECT_EQ(UI.Requests()[0].MsgKind, TMsgKind::Error);
        EXPECT_TRUE(UI.Requests()[0].Text.startsWith(MessageText(123)))
            << UI.Requests()[0].Text.toStdString();
        // The path is shown with the separators of the platform, so the expected one is converted
        // in the same way.
        EXPECT_TRUE(UI.Requests()[0].Text.contains(QDir::toNativeSeparators(library)))
            << UI.Requests()[0].Text.toStdString();
        // The refusal came before any progress was announced, not after a work window had already
        // been shown.
        EXPECT_EQ(View.Works, works);
        EXPECT_EQ(Logic->Project(), open);
        EXPECT_EQ(Logic->Project()->FileName, project);
        EXPECT_EQ(View.Caption, caption);
        // Closes the project before the next turn, which opens the same copy again and would
        // otherwise find it locked.
        Logic.reset();
    }
}

// The file dialogs open in the open project's folder; a new project's, where the last file
// opened lies; with none at all, wherever the services choose (the home folder).
TEST_F(MainLogicTest, FileDialogsOpenInTheProjectsFolder) {
    ASSERT_TRUE(Start());
    // Makes sure that no recent file is known, since one would give the dialogs a folder and the
    // empty expectation below would not hold.
    ASSERT_TRUE(!Impostazioni || Impostazioni->RecentFiles().isEmpty());
    EXPECT_TRUE(UI.DocumentsFolder().isEmpty());
    const QString project = TwoSheetsCopy();
    Logic->OpenProjectFile(project);
    ASSERT_EQ(Logic->Project()->FileName, project);
    EXPECT_EQ(UI.DocumentsFolder(), QFileInfo(project).absolutePath());
    Logic->NewProject();
    // The new project has no file and so no folder of its own. The folder is the same as before
    // because the last file opened lies there.
    EXPECT_EQ(UI.DocumentsFolder(), QFileInfo(project).absolutePath());
}

// With the conversion library the program ships beside its catalogue, an older schema of the
// catalogue's codes opens as the converted project in place of the one open, on its new sheet.
TEST_F(MainLogicTest, TheShippedConversionLibraryOpensAnOlderSchemaOfTheCataloguesCodes) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(ONDA_CONVERSION_LIBRARY),
                            Folders.ProgramData() + QStringLiteral("QMLib1.dat")));
    // The real converter this time, declared before the start because the start-up record holds
    // just its address.
    TQmcConverter converter;
    Logic = std::make_unique<TMainLogic>(View, &Host);
    TMainStartup startup = Startup();
    startup.SchemaConverter = &converter;
    ASSERT_TRUE(Logic->Start(startup));
    ASSERT_NE(Logic->ConversionLibrary(), nullptr);
    EXPECT_EQ(Logic->ConversionLibrary()->Guid, LibraryIds::Conversion);
    // Opens another project first, so the test also shows that the converted one takes its place:
    // two sheets before, one afterwards.
    Logic->OpenProjectFile(TwoSheetsCopy());
    UI.Clear();
    // The conversion asks twice, so two answers are queued, both accepting the page as it is
    // offered.
    UI.AnswerForm<TConversionPageForm>(ModalResultOk);
    UI.AnswerForm<TConversionPageForm>(ModalResultOk);
    Logic->OpenProjectFile(QStringLiteral(ONDA_QMC_DATA "/catalogue-codes.qmc"));
    // The page forms are allowed among the requests. A message box would mean that something of
    // the schema could not be converted.
    for (const TUIRequest& request : UI.Requests())
        EXPECT_NE(request.Kind, TUIRequest::TKind::MessageBox) << request.Text.toStdString();
    TProgettoFile* project = Logic->Project();
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(project->FileName.isEmpty());
    const std::vector<TFoglio*> sheets = project->GetAllSheets();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(View.Shown, sheets.front());
    ASSERT_EQ(sheets.front()->Devices().Count(), 2);
    // The old code was translated to an article of the main catalogue and did not stay tied to the
    // conversion library.
    EXPECT_EQ(sheets.front()->Devices().Item(0).LibraryId, LibraryIds::MainCatalogue);
    EXPECT_EQ(sheets.front()->Cables().Count(), 1);
}

// The File menu's printer set-up runs what the program hands in at start, once a command; a
// start without one leaves the command doing nothing.
TEST_F(MainLogicTest, ThePrinterSetupIsTheCommandTheProgramHandsIn) {
    // Counts the calls of the function handed in, which refers to this variable and so sees each
    // run at once.
    int runs = 0;
    Logic = std::make_unique<TMainLogic>(View, &Host);
    TMainStartup startup = Startup();
    startup.PrinterSetup = [&runs] { ++runs; };
    ASSERT_TRUE(Logic->Start(startup));
    UI.Clear();
    EXPECT_TRUE(Logic->Trigger(QStringLiteral("Impostastampante1")));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(UI.Requests().isEmpty());

    // Started again with the fixture's own start-up record, which gives no printer set-up.
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Logic->Trigger(QStringLiteral("Impostastampante1")));
    // Still 1: the command reported true, but the function of the earlier start was not carried
    // over.
    EXPECT_EQ(runs, 1);
}
