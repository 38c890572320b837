#include "MainFixture.h"

#include "WidgetEnvironment.h"

#include "CatalogoDispositivi.h"
#include "ConversionPageForm.h"
#include "DrawingView.h"
#include "ElementForms.h"
#include "Etichette.h"
#include "FmMain.h"
#include "FmSplash.h"
#include "Foglio.h"
#include "FormRegistry.h"
#include "HelpWindow.h"
#include "Impostazioni.h"
#include "JCad.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "ParamsCavoModel.h"
#include "ProcessEnd.h"
#include "ProgettoFile.h"
#include "Qmcad1.h"
#include "RegisterForms.h"
#include "SearchForms.h"
#include "SheetForms.h"
#include "TlbDock.h"
#include "TlbForm.h"
#include "TlbToolbar.h"
#include "Utils.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>

namespace {

// A menu text as shown less the mnemonic mark the window adds.
QString Plain(const QString& text) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        plain += text[i];
    }
    return plain;
}

class MainWindowTest : public MainLogicTest {
protected:
    void SetUp() override {
        MainLogicTest::SetUp();
        RegisterDeviceForms(Forms, *Globals().ChannelPlans);
        RegisterApplicationForms(Forms);
        RegisterSettingsForms(Forms);
    }
    void TearDown() override {
        Window.reset();
        MainLogicTest::TearDown();
    }
    // A window started over the program's folder, shown.
    bool Open(const QString& file = QString()) {
        Window = std::make_unique<Tfm_main>(&Forms, false);
        if (!Window->Start(Startup(file))) return false;
        Window->resize(1000, 700);
        Window->show();
        Window->activateWindow();
        QApplication::processEvents();
        return true;
    }

    TFormRegistry Forms;
    std::unique_ptr<Tfm_main> Window;
};

TEST_F(MainWindowTest, ControlsCarryTheirNamesAndTexts) {
    ASSERT_TRUE(Open());
    for (const TCommandDef& def : MainCommands()) {
        if (def.Kind == TCommandKind::Separator) continue;
        EXPECT_NE(Window->Action(def.Id), nullptr) << def.Id.toStdString();
    }
    // Texts by number, through the form's text table.
    EXPECT_EQ(Plain(Window->Action("Nuovo1")->text()), MenuText(1));
    EXPECT_EQ(Plain(Window->Action("Schema1")->text()), MenuText(46) + "...");
    EXPECT_EQ(Window->findChild<QToolButton*>("NuovoButton")->toolTip(), CaptionText(0));
    EXPECT_EQ(Window->findChild<QToolButton*>("ZoompButton")->toolTip(), CaptionText(266));
    // The eight toolbars in their docks, the four docks, the panels.
    for (const QString& name : MainToolbarNames()) {
        TTlbToolbar* toolbar = Window->Toolbar(name);
        ASSERT_NE(toolbar, nullptr) << name.toStdString();
        EXPECT_NE(toolbar->CurrentDock(), nullptr) << name.toStdString();
    }
    for (const char* dock : {"TlbDockTop", "TlbDockBottom", "TlbDockLeft", "TlbDockRight"})
        EXPECT_NE(Window->DockForm().FindDock(QLatin1String(dock)), nullptr) << dock;
    for (const char* panel : {"LibraryPanel", "FoglioPanel", "CalcoloPanel", "LibrerieTreeView", "ProgettoTreeView"})
        EXPECT_NE(Window->findChild<QWidget*>(QLatin1String(panel)), nullptr) << panel;
    EXPECT_TRUE(Window->windowTitle().startsWith("Ondaschema " + ProgramVersionText() + " - "));
}

// Every menu and every item has a mnemonic of its own among its neighbours, added on screen
// only; Alt with the letter opens a menu, F10 the first one.
TEST_F(MainWindowTest, MenusTakeMnemonicsAltOpensThemAndF10OpensTheFirst) {
    ASSERT_TRUE(Open());
    EXPECT_FALSE(MenuText(0).contains(u'&'));
    const auto mnemonic = [](const QAction* action) {
        const qsizetype at = action->text().indexOf(u'&');
        return at >= 0 && at + 1 < action->text().size() ? action->text()[at + 1].toUpper() : QChar();
    };
    std::vector<QList<QAction*>> levels{Window->menuBar()->actions()};
    for (const TCommandDef& def : MainCommands())
        if (def.Kind == TCommandKind::Menu) {
            auto* menu = Window->findChild<QMenu*>(def.Id);
            ASSERT_NE(menu, nullptr) << def.Id.toStdString();
            levels.push_back(menu->actions());
        }
    // A letter two entries share is one that no other letter of the later entry could replace:
    // every letter of it is some entry's own (the first letters go first, so the entry that
    // took one may come later).
    for (const QList<QAction*>& actions : levels) {
        QSet<QChar> taken;
        for (const QAction* action : actions)
            if (!action->isSeparator() && action->isVisible()) taken.insert(mnemonic(action));
        QSet<QChar> seen;
        for (const QAction* action : actions) {
            if (action->isSeparator() || !action->isVisible()) continue;
            const QChar letter = mnemonic(action);
            EXPECT_FALSE(letter.isNull()) << action->text().toStdString();
            if (seen.contains(letter)) {
                for (const QChar c : Plain(action->text())) {
                    if (c.isLetterOrNumber()) {
                        EXPECT_TRUE(taken.contains(c.toUpper())) << action->text().toStdString();
                    }
                }
            }
            seen.insert(letter);
        }
    }
    // An entry takes its first letter unless an entry before it starts with that letter: the
    // printer set-up is "Imposta Stampante" by I, though "Salva Immagine Foglio" comes first.
    for (const QList<QAction*>& actions : levels) {
        QSet<QChar> firsts;
        for (const QAction* action : actions) {
            if (action->isSeparator() || !action->isVisible()) continue;
            const QString plain = Plain(action->text());
            const auto first =
                std::find_if(plain.begin(), plain.end(), [](QChar c) { return c.isLetterOrNumber(); });
            if (first == plain.end()) continue;
            if (!firsts.contains(first->toUpper())) {
                EXPECT_EQ(mnemonic(action), first->toUpper()) << plain.toStdString();
            }
            firsts.insert(first->toUpper());
        }
    }
    EXPECT_EQ(mnemonic(Window->Action(QStringLiteral("Impostastampante1"))), QChar(u'I'));
    // Texts given again (a language's, an undo caption) take their letters by the same rule.
    Window->SetCommandText(QStringLiteral("Undo1"), QStringLiteral("Annulla Aggiungi Test-Point"));
    EXPECT_EQ(mnemonic(Window->Action(QStringLiteral("Undo1"))), QChar(u'A'));

    QMenu* file = Window->findChild<QMenu*>("File1");
    ASSERT_NE(file, nullptr);
    const QChar letter = mnemonic(file->menuAction());
    ASSERT_FALSE(letter.isNull());
    QTest::keyClick(Window.get(), Qt::Key_F10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, 2000));
    QTest::keyClick(file, Qt::Key_Escape);
    QTest::keyClick(Window->menuBar(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !file->isVisible(); }, 2000));
    Window->activateWindow();
    QTest::keyClick(Window.get(), Qt::Key(letter.unicode()), Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, 2000));
    file->hide();
}

TEST_F(MainWindowTest, ADisabledCommandTakesNoShortcutAndCtrlZDoesNothingInTheCalculation) {
    const QString file = TwoSheetsCopy();
    ASSERT_TRUE(Open(file));
    Window->Logic().StartupTimer();
    TProgettoFile& project = *Window->Logic().Project();
    // The undo state as the project announces it after an edit.
    Window->Logic().UndoRedoChanged(true, false, QStringLiteral("Taglia"), QString());
    QAction* undo = Window->Action("Undo1");
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(Plain(undo->text()), CaptionText(23) + " Taglia");

    Window->Action("CalcoloButton")->trigger();
    QApplication::processEvents();
    ASSERT_EQ(Window->Logic().CurrentTool(), 4);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(undo->shortcut().isEmpty());
    const int undoCount = project.UndoList().Count();
    QTest::keyClick(Window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(project.UndoList().Count(), undoCount);
    EXPECT_EQ(Window->Logic().CurrentTool(), 4);
    // Selection, zoom and pan stay usable; the libraries page gives way to the legend.
    for (const char* id : {"SelectButton", "ZoompButton", "PanButton", "cbZoom"})
        EXPECT_TRUE(Window->Action(QLatin1String(id))->isEnabled()) << id;
    EXPECT_TRUE(Window->findChild<QWidget*>("CalcoloPanel")->isVisible());
    // The legend, by number, with the limits summary.
    ASSERT_NE(Window->findChild<QLabel*>("lbRosso"), nullptr);
    EXPECT_EQ(Window->findChild<QLabel*>("lbRosso")->text(), CaptionText(579));
    EXPECT_EQ(Window->findChild<QLabel*>("lbNormaV")->text(), TMainLogic::LimitsSummary().value(0));
    EXPECT_FALSE(Window->findChild<QLabel*>("lbNormaV")->text().isEmpty());
    Window->Action("SelectButton")->trigger();
    EXPECT_TRUE(undo->isEnabled());
}

// Redo runs by Shift+Ctrl+Z, as the menu shows, and by Ctrl+Y alike.
TEST_F(MainWindowTest, RedoRunsByEitherKey) {
    ASSERT_TRUE(Open(TwoSheetsCopy()));
    Window->Logic().StartupTimer();
    TProgettoFile& project = *Window->Logic().Project();
    TFoglio& sheet = *project.CurrentSheet();
    auto& cad = dynamic_cast<TJCad&>(*sheet.SheetDrawing());
    ASSERT_GT(sheet.Devices().Count(), 0);
    const auto left = [&] { return ExtentOf(sheet.Devices().Item(0).SymbolFigure->Figure()).Left; };
    const int32_t from = left();
    QAction* redo = Window->Action("Ripeti1");
    for (const QKeyCombination combination :
         {QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_Z),
          QKeyCombination(Qt::ControlModifier, Qt::Key_Y)}) {
        SCOPED_TRACE(QKeySequence(combination).toString().toStdString());
        cad.SelectAllVisible();
        ASSERT_TRUE(cad.InputKeyDown(Qt::Key_Right, Qt::NoModifier));
        ASSERT_EQ(left(), from + 5);
        Window->Action("Undo1")->trigger();
        QApplication::processEvents();
        ASSERT_EQ(left(), from);
        ASSERT_TRUE(redo->isEnabled());
        EXPECT_EQ(redo->shortcuts(), (QList<QKeySequence>{QKeySequence(QStringLiteral("Shift+Ctrl+Z")),
                                                          QKeySequence(QStringLiteral("Ctrl+Y"))}));
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
        // Through the window system, as a key of the desktop comes.
        QTest::keyClick(Window->windowHandle(), combination.key(), combination.keyboardModifiers());
        QApplication::processEvents();
        EXPECT_EQ(left(), from + 5);
        Window->Action("Undo1")->trigger();
        QApplication::processEvents();
        ASSERT_EQ(left(), from);
    }
}

// A label pressed and moved goes with the mouse at once, the first time, also where a cable
// runs across it; saved and opened again, it stands where it was put.
TEST_F(MainWindowTest, ALabelDraggedByItsFirstPressStaysThereThroughSaveAndReopen) {
    const QString file = TwoSheetsCopy();
    ASSERT_TRUE(Open(file));
    Window->Logic().StartupTimer();
    const auto currentCad = [this]() -> TJCad& {
        return dynamic_cast<TJCad&>(*Window->Logic().Project()->CurrentSheet()->SheetDrawing());
    };
    const auto labelOf = [this](int device) -> TFigure& {
        return Window->Logic()
            .Project()
            ->CurrentSheet()
            ->Devices()
            .Item(device)
            .DeviceLabel->TextFigure->Figure();
    };
    const TFoglio& sheet = *Window->Logic().Project()->CurrentSheet();
    TJCad& cad = currentCad();
    int device = -1;
    for (int i = 0; i < sheet.Devices().Count() && device < 0; ++i)
        if (sheet.Devices().Item(i).DeviceLabel && sheet.Devices().Item(i).DeviceLabel->TextFigure)
            device = i;
    ASSERT_GE(device, 0);
    // The label put across a cable, whose segment (drawn after it) lies on top.
    TSegmentFigure* segment = nullptr;
    for (int i = 0; i < cad.FigureCount() && !segment; ++i)
        segment = dynamic_cast<TSegmentFigure*>(cad.FigureAt(i));
    ASSERT_NE(segment, nullptr);
    const TRect line = ExtentOf(segment->Figure());
    const TRect before = ExtentOf(labelOf(device));
    labelOf(device).MoveBy((line.Left + line.Right) / 2 - (before.Left + before.Right) / 2,
                           (line.Top + line.Bottom) / 2 - (before.Top + before.Bottom) / 2);
    const auto at = [&cad](int32_t x, int32_t y) {
        cad.DrawingToScreen(x, y);
        return cad.SurfaceToPanel(QPoint(x, y));
    };
    const TRect from = ExtentOf(labelOf(device));
    const int32_t x = (line.Left + line.Right) / 2, y = (line.Top + line.Bottom) / 2;
    ASSERT_EQ(cad.CheckByPoint(0, x, y), &segment->Figure());
    cad.DeselectAllLayers();
    cad.InputMouseDown(Qt::LeftButton, Qt::NoModifier, at(x, y));
    cad.InputMouseMove(Qt::NoModifier, at(x + 100, y + 60));
    cad.InputMouseMove(Qt::NoModifier, at(x + 200, y + 120));
    cad.InputMouseUp(Qt::LeftButton, Qt::NoModifier, at(x + 200, y + 120));
    const TRect moved = ExtentOf(labelOf(device));
    EXPECT_GT(moved.Left - from.Left, 150);
    EXPECT_GT(moved.Top - from.Top, 90);

    ASSERT_TRUE(Window->Logic().SaveProject());
    Window->Logic().NewProject();
    Window->Logic().OpenProjectFile(file);
    ASSERT_EQ(Window->Logic().Project()->FileName, file);
    EXPECT_EQ(ExtentOf(labelOf(device)), moved);
}

TEST_F(MainWindowTest, ASheetClickShowsItsDrawingInTheOneView) {
    const QString file = TwoSheetsCopy();
    ASSERT_TRUE(Open(file));
    Window->Logic().StartupTimer();
    TProgettoFile& project = *Window->Logic().Project();
    EXPECT_EQ(project.CurrentSheet()->Name, "Centrale");
    EXPECT_EQ(Window->SheetView().Box(), dynamic_cast<TPCDrawBox*>(project.CurrentSheet()->SheetDrawing()));
    EXPECT_EQ(Window->windowTitle(), "Ondaschema " + ProgramVersionText() + " - Due scale: Centrale - " + file);
    QTreeWidget& tree = Window->ProjectTree();
    const QList<QTreeWidgetItem*> found = tree.findItems("Scala B", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    Window->findChild<QTabWidget*>("PageControl1")->setCurrentIndex(1);
    QApplication::processEvents();
    const QRect rect = tree.visualItemRect(found[0]);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(project.CurrentSheet()->Name, "Scala B");
    EXPECT_EQ(Window->SheetView().Box(), dynamic_cast<TPCDrawBox*>(project.CurrentSheet()->SheetDrawing()));
    EXPECT_TRUE(Window->windowTitle().contains(": Scala B - "));
}

TEST_F(MainWindowTest, ADeviceGroupListsItsDevicesWithTheirSymbols) {
    ASSERT_TRUE(Open());
    QTreeWidget& tree = Window->LibraryTree();
    // The first device group whose own list holds devices.
    QTreeWidgetItem* group = nullptr;
    for (QTreeWidgetItemIterator it(&tree); *it && !group; ++it) {
        const auto* node = reinterpret_cast<const TTreeNode*>((*it)->data(0, Qt::UserRole).value<quintptr>());
        auto* devices = node ? dynamic_cast<TGruppoDispositivi*>(node->LibraryGroup) : nullptr;
        if (devices && devices->Items->Count() > 0) group = *it;
    }
    ASSERT_NE(group, nullptr);
    tree.scrollToItem(group);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(group).center());
    QListWidget& list = Window->LibraryList();
    ASSERT_GT(list.count(), 0);
    for (int i = 0; i < list.count(); ++i) {
        // A symbol drawn on the list's colour, not an empty square.
        const QImage icon = list.item(i)->icon().pixmap(32, 32).toImage();
        const QRgb background = list.palette().color(QPalette::Base).rgb();
        int inked = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                inked += icon.pixel(x, y) != background;
        EXPECT_GT(inked, 20) << list.item(i)->text().toStdString();
    }
    // A device picked in the list is the one to insert.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(0)).center());
    ASSERT_NE(Window->Logic().Project()->GetInsertDeviceItem(), nullptr);
    EXPECT_EQ(Window->Logic().Project()->GetInsertDeviceItem()->Article, list.item(0)->text());
    EXPECT_EQ(Window->Logic().CurrentTool(), 1);
    EXPECT_TRUE(Window->Action("InsertButton")->isChecked());
}

// The arrow keys in the library tree move the current item and the device list follows it; the
// panel's first width shows the names of the open groups whole.
TEST_F(MainWindowTest, TheDeviceListFollowsTheCurrentLibraryItem) {
    ASSERT_TRUE(Open());
    QTreeWidget& tree = Window->LibraryTree();
    QApplication::processEvents();
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        const QTreeWidgetItem* parent = (*it)->parent();
        if (parent && (!parent->isExpanded() || (parent->parent() && !parent->parent()->isExpanded()))) continue;
        const QRect rect = tree.visualItemRect(*it);
        const int textRight = rect.left() + tree.fontMetrics().horizontalAdvance((*it)->text(0));
        EXPECT_LE(textRight, tree.viewport()->width()) << (*it)->text(0).toStdString();
    }

    QTreeWidgetItem* group = nullptr;
    for (QTreeWidgetItemIterator it(&tree); *it && !group; ++it) {
        const auto* node = reinterpret_cast<const TTreeNode*>((*it)->data(0, Qt::UserRole).value<quintptr>());
        auto* devices = node ? dynamic_cast<TGruppoDispositivi*>(node->LibraryGroup) : nullptr;
        if (devices && devices->Items->Count() > 0 && tree.itemAbove(*it)) group = *it;
    }
    ASSERT_NE(group, nullptr);
    tree.setFocus();
    tree.setCurrentItem(tree.itemAbove(group));
    Window->LibraryList().clear();
    QTest::keyClick(&tree, Qt::Key_Down);
    EXPECT_EQ(tree.currentItem(), group);
    EXPECT_GT(Window->LibraryList().count(), 0);
    QTest::keyClick(&tree, Qt::Key_Up);
    EXPECT_NE(tree.currentItem(), group);
}

// F3 finds a device: its group opens and is selected in the tree, the device in the list, and it
// is the device to insert.
TEST_F(MainWindowTest, F3SelectsTheDeviceFoundInTheTreeAndTheList) {
    ASSERT_TRUE(Open());
    UI.AnswerForm<TQuickSearchForm>(ModalResultOk, [](TQuickSearchForm& form) {
        for (size_t i = 0; i < form.Articles.size(); ++i)
            if (form.Articles[i].Code == QLatin1String("DER-214")) form.Index = static_cast<int>(i);
    });
    QTest::keyClick(Window.get(), Qt::Key_F3);
    QApplication::processEvents();
    EXPECT_EQ(UI.FormRequest<TQuickSearchForm>().FormName(), QLatin1String(FormNames::CercaDispositivoLibreria));
    QTreeWidgetItem* current = Window->LibraryTree().currentItem();
    ASSERT_NE(current, nullptr);
    for (QTreeWidgetItem* up = current->parent(); up; up = up->parent()) EXPECT_TRUE(up->isExpanded());
    const auto* node = reinterpret_cast<const TTreeNode*>(current->data(0, Qt::UserRole).value<quintptr>());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Kind, TNodeKind::DeviceGroup);
    QListWidgetItem* device = Window->LibraryList().currentItem();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->text(), QStringLiteral("Derivatore DR 214"));
    ASSERT_NE(Window->Logic().Project()->GetInsertDeviceItem(), nullptr);
    EXPECT_EQ(Window->Logic().Project()->GetInsertDeviceItem()->Code, QStringLiteral("DER-214"));
    EXPECT_TRUE(Window->Action("InsertButton")->isChecked());
}

TEST_F(MainWindowTest, AFloatingToolbarFloatsAgainAfterARestart) {
    ASSERT_TRUE(Open());
    TTlbToolbar* zoom = Window->Toolbar("ToolBarZoom");
    zoom->SetFloatPos(Window->mapToGlobal(QPoint(300, 200)));
    zoom->MakeFloatingParent(true);
    QApplication::processEvents();
    ASSERT_TRUE(zoom->IsFloating());
    ASSERT_TRUE(Window->close());
    EXPECT_EQ(StoreText(Folders.SettingsFile(), ProductKey + "\\ToolBar\\ToolBarZoom", "DockedTo"), "+");
    Window.reset();
    ASSERT_TRUE(Open());
    EXPECT_TRUE(Window->Toolbar("ToolBarZoom")->IsFloating());
    // Docked back, it stays docked.
    Window->Toolbar("ToolBarZoom")->SetCurrentDock(Window->DockForm().FindDock("TlbDockBottom"));
    ASSERT_TRUE(Window->close());
    EXPECT_EQ(StoreText(Folders.SettingsFile(), ProductKey + "\\ToolBar\\ToolBarZoom", "DockedTo"), "TlbDockBottom");
    Window.reset();
    ASSERT_TRUE(Open());
    EXPECT_FALSE(Window->Toolbar("ToolBarZoom")->IsFloating());
}

// File > Apri of an older schema whose devices and cables no conversion library holds: the
// warnings as the conversion meets them, then the refusal, which says that the schema was not
// converted and why: every type without a counterpart (one is enough), then the bill's articles
// the library lacks. A new project stands open and the recent files no longer list the schema.
TEST_F(MainWindowTest, ARefusedOlderSchemaSaysWhyAndLeavesANewProject) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(ONDA_CONVERSION_LIBRARY),
                            Folders.ProgramData() + QStringLiteral("QMLib1.dat")));
    const QString schema = Path(QStringLiteral("basic.qmc"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ONDA_QMC_DATA "/basic.qmc"), schema));
    TQmcConverter converter;
    Window = std::make_unique<Tfm_main>(&Forms, false);
    TMainStartup startup = Startup();
    startup.SchemaConverter = &converter;
    ASSERT_TRUE(Window->Start(startup));
    Window->show();
    QApplication::processEvents();
    ASSERT_TRUE(Impostazioni);
    Impostazioni->AddRecentFile(schema);
    UI.Clear();
    UI.AnswerFile(true, schema);
    UI.AnswerForm<TConversionPageForm>(ModalResultOk);
    Window->Action(QStringLiteral("Apri1"))->trigger();
    QApplication::processEvents();

    QStringList messages;
    for (const TUIRequest& request : UI.Requests())
        if (request.Kind == TUIRequest::TKind::MessageBox) {
            messages.append(request.Text);
            EXPECT_EQ(request.MsgKind, TMsgKind::Warning) << request.Text.toStdString();
        }
    const auto withCode = [](int message, const char* placeholder, const char* code) {
        return ReplaceAllText(MessageText(message), QLatin1String(placeholder), QLatin1String(code));
    };
    const QString articles = withCode(124, "<CODICE>", "END") + LineBreak + withCode(124, "<CODICE>", "RG6");
    const QStringList types{withCode(127, "<ARTICOLO>", "SRC-OLD"), withCode(127, "<ARTICOLO>", "TAP-OLD"),
                            withCode(127, "<ARTICOLO>", "AMP-OLD"), withCode(127, "<ARTICOLO>", "SPL-OLD"),
                            withCode(128, "<ARTICOLO>", "RG6-OLD"), withCode(128, "<ARTICOLO>", "T2-OLD")};
    EXPECT_EQ(messages,
              (QStringList{withCode(124, "<CODICE>", "END"), withCode(124, "<CODICE>", "RG6"), types[0],
                           MessageText(129) + LineBreak + types.join(LineBreak) + LineBreak + LineBreak +
                               articles}));

    const TProgettoFile* project = Window->Logic().Project();
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(project->FileName.isEmpty());
    EXPECT_FALSE(project->IsModified());
    ASSERT_EQ(project->GetAllSheets().size(), 1u);
    EXPECT_EQ(project->GetAllSheets().front()->Devices().Count(), 0);
    EXPECT_FALSE(Impostazioni->RecentFiles().contains(schema));
    for (int n = 1; n <= 10; ++n) {
        const QAction* recent = Window->Action(QStringLiteral("aperto%1").arg(n));
        EXPECT_FALSE(recent->isVisible() && recent->text().contains(QStringLiteral("basic.qmc"))) << n;
    }
}

TEST_F(MainWindowTest, ClosingAsksMessage2AndCancelKeepsTheWindow) {
    ASSERT_TRUE(Open());
    Window->Logic().Project()->SetModified(true);
    UI.AnswerMessage(TMsgResult::Cancel);
    EXPECT_FALSE(Window->close());
    EXPECT_TRUE(Window->isVisible());
    EXPECT_EQ(UI.Requests().last().Text, MessageText(2));
    UI.AnswerMessage(TMsgResult::No);
    EXPECT_TRUE(Window->close());
}

// The program's end leaves the project, the trees and the libraries to the system: the project
// first keeps the results frame's height in the settings, the view lets go of the sheet, and
// the window then goes with nothing of the model to free.
TEST_F(MainWindowTest, LeavingLeavesTheModelAndKeepsTheFrameHeight) {
    ASSERT_TRUE(Open());
    ASSERT_TRUE(Window->Logic().Project());
    const int height = Impostazioni->CalcoloFrameHeight;
    Impostazioni->CalcoloFrameHeight = height + 57;
    ASSERT_TRUE(Window->close());
    const int left = ProcessEnd::LeftCount();
    Window->Logic().LeaveToSystem();
    EXPECT_EQ(Impostazioni->CalcoloFrameHeight, height);
    EXPECT_FALSE(Window->Logic().Project());
    EXPECT_FALSE(Window->SheetView().Box());
    // The project, its tree, the library tree and the libraries (no conversion library here).
    EXPECT_EQ(ProcessEnd::LeftCount(), left + 4);
    Window.reset();
}

// The zoom box takes what is typed on Enter: no completion to a listed scale.
TEST_F(MainWindowTest, TheZoomBoxTakesATypedNumberAsItStands) {
    ASSERT_TRUE(Open(TwoSheetsCopy()));
    Window->Logic().StartupTimer();
    auto* box = dynamic_cast<TPCDrawBox*>(Window->Logic().Project()->CurrentSheet()->SheetDrawing());
    ASSERT_NE(box, nullptr);
    auto* zoom = Window->findChild<QComboBox*>("cbZoom");
    ASSERT_NE(zoom, nullptr);
    const int items = zoom->count();
    for (const auto& [typed, scale] : {std::pair{"5", 10}, std::pair{"50", 50}, std::pair{"40", 40}}) {
        zoom->lineEdit()->setFocus();
        zoom->lineEdit()->selectAll();
        QTest::keyClicks(zoom->lineEdit(), QLatin1String(typed));
        EXPECT_EQ(zoom->lineEdit()->text(), QLatin1String(typed));
        QTest::keyClick(zoom->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(box->Scale(), scale) << typed;
    }
    EXPECT_EQ(zoom->count(), items);
}

TEST_F(MainWindowTest, F1OpensTheHelp) {
    ASSERT_TRUE(QDir().mkpath(Folders.ProgramData() + "help"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ONDA_HELP_DIR "/index.html"), Folders.ProgramData() + "help/index.html"));
    ASSERT_TRUE(Open());
    UI.Clear();
    QTest::keyClick(Window.get(), Qt::Key_F1);
    ASSERT_FALSE(UI.Requests().isEmpty());
    EXPECT_EQ(UI.Requests().last().Kind, TUIRequest::TKind::ShellOpen);
    EXPECT_EQ(UI.Requests().last().Text, Folders.ProgramData() + "help/index.html");
}

// A desktop without a viewer: the help window shows the index, follows its links and goes back
// and forward.
TEST_F(MainWindowTest, WithoutADesktopViewerTheHelpWindowShowsTheIndex) {
    ASSERT_TRUE(QDir().mkpath(Folders.ProgramData() + "help"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ONDA_HELP_DIR "/index.html"), Folders.ProgramData() + "help/index.html"));
    ASSERT_TRUE(Open());
    UI.Clear();
    UI.AnswerShellOpen(false);
    Window->Action("OndaschemaHelp1")->trigger();
    THelpWindow* help = Window->HelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    for (const TUIRequest& request : UI.Requests())
        EXPECT_NE(request.Kind, TUIRequest::TKind::MessageBox) << request.Text.toStdString();
    QTextBrowser& browser = help->Browser();
    EXPECT_EQ(help->windowTitle(), "Ondaschema - Guida");
    EXPECT_TRUE(browser.toPlainText().contains("La finestra"));
    auto* back = help->findChild<QToolButton*>("HelpBack");
    auto* forward = help->findChild<QToolButton*>("HelpForward");
    ASSERT_TRUE(back && forward);
    EXPECT_FALSE(back->isEnabled());
    browser.setSource(QUrl(QStringLiteral("#tasti")));
    EXPECT_EQ(browser.source().fragment(), "tasti");
    EXPECT_TRUE(back->isEnabled());
    back->click();
    EXPECT_TRUE(browser.source().fragment().isEmpty());
    EXPECT_TRUE(forward->isEnabled());
    forward->click();
    EXPECT_EQ(browser.source().fragment(), "tasti");
}

// The style combos on screen: the line tool shows the default pen, whose colour the combo
// changes; a click on a label shows its font, which shows without being applied; a size typed
// and confirmed restyles the label as one edit the window's undo takes back.
TEST_F(MainWindowTest, TheStyleCombosShowAndChangeStyles) {
    ASSERT_TRUE(Open(TwoSheetsCopy()));
    Impostazioni->UndoUnlimited = true;
    Window->Logic().StartupTimer();
    TProgettoFile& project = *Window->Logic().Project();
    auto* cad = dynamic_cast<TJCad*>(project.CurrentSheet()->SheetDrawing());
    ASSERT_NE(cad, nullptr);
    auto* colours = Window->findChild<QComboBox*>("cbColorePen");
    auto* widths = Window->findChild<QComboBox*>("cbSizePen");
    auto* brushes = Window->findChild<QComboBox*>("cbColoreBrush");
    auto* fonts = Window->findChild<QComboBox*>("cbComboFont");
    auto* sizes = Window->findChild<QComboBox*>("cbFontSize");
    ASSERT_TRUE(colours && widths && brushes && fonts && sizes);
    EXPECT_FALSE(colours->isEnabled());
    EXPECT_FALSE(fonts->isEnabled());
    EXPECT_EQ(fonts->itemText(0), "Default");
    EXPECT_EQ(colours->count(), int(StandardColours().size()));

    Window->Action("LineaButton")->trigger();
    EXPECT_TRUE(colours->isEnabled());
    EXPECT_TRUE(widths->isEnabled());
    EXPECT_FALSE(brushes->isEnabled());
    EXPECT_EQ(colours->currentData().toInt(), Window->Logic().DefaultStyle().Values[fsPenColor]);
    EXPECT_EQ(widths->currentIndex(), Window->Logic().DefaultStyle().Values[fsPenWidth] - 1);
    const int red = colours->findData(0x0000FF);
    ASSERT_GE(red, 0);
    colours->setCurrentIndex(red);
    emit colours->activated(red);
    EXPECT_EQ(Window->Logic().DefaultStyle().Values[fsPenColor], 0x0000FF);
    EXPECT_EQ(project.DefaultFigureStyle().Values[fsPenColor], 0x0000FF);
    Window->Action("SelectButton")->trigger();
    EXPECT_FALSE(colours->isEnabled());
    EXPECT_EQ(colours->currentIndex(), -1);

    Window->Action("AdattaPaginaButton")->trigger();
    QApplication::processEvents();
    TLabelFigure* labelFigure = nullptr;
    for (TFigure* figure : cad->FiguresOfLayer(slText))
        if (auto* l = dynamic_cast<TLabelFigure*>(figure); l && l->Label() && !labelFigure) labelFigure = l;
    ASSERT_NE(labelFigure, nullptr);
    TEtichetta& label = *labelFigure->Label();
    const TRect box = labelFigure->Figure().GetBoundsRect().Normalized();
    int32_t x = int32_t((int64_t(box.Left) + box.Right) / 2),
            y = int32_t((int64_t(box.Top) + box.Bottom) / 2);
    cad->DrawingToScreen(x, y);
    const QPoint at = cad->SurfaceToPanel(QPoint(x, y));
    QTest::mouseMove(&Window->SheetView(), at);
    QTest::mouseClick(&Window->SheetView(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    ASSERT_EQ(cad->SelectedFigures().size(), 1u);
    ASSERT_EQ(cad->SelectedFigures().front(), &labelFigure->Figure());

    EXPECT_TRUE(fonts->isEnabled());
    EXPECT_TRUE(sizes->isEnabled());
    EXPECT_FALSE(colours->isEnabled());
    const TFontSpec font = label.GetFontCopy();
    EXPECT_EQ(fonts->currentText(), font.Name);
    EXPECT_EQ(sizes->currentText(), QString::number(font.Size));
    const int undo = project.UndoList().Count();
    EXPECT_EQ(undo, 0);

    ASSERT_NE(font.Size, 13);
    sizes->lineEdit()->selectAll();
    QTest::keyClicks(sizes->lineEdit(), QStringLiteral("13"));
    QTest::keyClick(sizes->lineEdit(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(label.GetFontCopy().Size, 13);
    EXPECT_EQ(label.GetFontCopy().Name, font.Name);
    EXPECT_EQ(project.UndoList().Count(), undo + 1);
    EXPECT_EQ(sizes->currentText(), "13");
    // A listed size confirmed by Enter is applied once.
    sizes->lineEdit()->selectAll();
    QTest::keyClicks(sizes->lineEdit(), QStringLiteral("14"));
    QTest::keyClick(sizes->lineEdit(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(label.GetFontCopy().Size, 14);
    EXPECT_EQ(project.UndoList().Count(), undo + 2);
    ASSERT_TRUE(Window->Action("Undo1")->isEnabled());
    Window->Action("Undo1")->trigger();
    Window->Action("Undo1")->trigger();
    EXPECT_EQ(label.GetFontCopy().Size, font.Size);
}

// The drawing tools' menu items press their buttons.
TEST_F(MainWindowTest, TheTextAndPictureItemsPressTheirButtons) {
    ASSERT_TRUE(Open());
    for (const auto& [item, button] :
         {std::pair{"InserimentoTesto1", "TextButton"}, std::pair{"InserimentoImmagine1", "ImageButton"}}) {
        Window->Action("SelectButton")->trigger();
        ASSERT_TRUE(Window->Action(QLatin1String(item))->isEnabled()) << item;
        Window->Action(QLatin1String(item))->trigger();
        EXPECT_EQ(Window->Logic().CurrentTool(), 3) << item;
        EXPECT_TRUE(Window->Action(QLatin1String(button))->isChecked()) << item;
        EXPECT_FALSE(Window->Action("SelectButton")->isChecked()) << item;
        EXPECT_FALSE(Window->Action("VisualizzaGrafica")->isEnabled()) << item;
    }
    Window->Action("SelectButton")->trigger();
    EXPECT_TRUE(Window->Action("VisualizzaGrafica")->isEnabled());
}

// Every command that asks for a form is enabled only while the form has its dialog.
TEST_F(MainWindowTest, CommandsOfFormsWithoutADialogAreDisabled) {
    ASSERT_TRUE(Open());
    int missing = 0;
    for (const TCommandDef& def : MainCommands()) {
        if (def.Form.isEmpty()) continue;
        QAction* action = Window->Action(def.Id);
        ASSERT_NE(action, nullptr);
        if (!Forms.Has(def.Form)) {
            ++missing;
            EXPECT_FALSE(action->isEnabled()) << def.Id.toStdString() << " asks for " << def.Form.toStdString();
        }
    }
    EXPECT_GT(missing, 0);
    // The forms the drawing asks for as it edits devices, cables and test points have theirs.
    for (const QLatin1String form : {FormNames::ParamsAmplificatore, FormNames::ParamsCavo, FormNames::ParamsTestPoint,
                                     FormNames::ParamsSorgente, FormNames::SchedaDispositivo})
        EXPECT_TRUE(Forms.Has(form)) << form.data();
}

} // namespace

// A long task's bar paints itself when what it shows changes, not at every step: a calculation
// of 20,000 devices took seconds drawing the same bar.
TEST(WorkInProgress, ALongTaskPaintsItsBarOnlyWhenWhatItShowsChanges) {
    struct TPaintCounter : QObject {
        int Paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++Paints;
            return false;
        }
    } counter;
    TFm_WorkInProgress work;
    work.Show();
    work.BeginProgress(20000, QStringLiteral("Verifica del circuito"));
    auto* bar = work.findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
    ASSERT_NE(bar, nullptr);
    bar->installEventFilter(&counter);
    for (int i = 0; i < 20000; ++i)
        work.StepProgress();
    EXPECT_EQ(bar->value(), 20000);
    EXPECT_GT(counter.Paints, 0) << "the bar shows its progress as it goes";
    EXPECT_LT(counter.Paints, 500);
    work.Hide();
}

// A task whose steps take longer than a frame shows each of them as it is taken; steps within
// a frame are shown together, and the last one always.
TEST(WorkInProgress, TheBarFollowsStepsSlowerThanAFrameAndShowsTheLastOne) {
    TFm_WorkInProgress work;
    work.Show();
    work.BeginProgress(5, QStringLiteral("Calcolo"));
    auto* bar = work.findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
    ASSERT_NE(bar, nullptr);
    for (int step = 1; step <= 4; ++step) {
        QTest::qWait(25);
        work.StepProgress();
        EXPECT_EQ(bar->value(), step);
    }
    work.StepProgress();
    EXPECT_EQ(bar->value(), 5);
    work.StepProgress(); // past the end: the bar stays full
    EXPECT_EQ(bar->value(), 5);
    work.BeginProgress(300, QStringLiteral("Verifica"));
    EXPECT_EQ(bar->value(), 0) << "a new task starts from an empty bar";
    for (int i = 0; i < 299; ++i)
        work.StepProgress();
    EXPECT_LT(bar->value(), 299) << "steps within a frame are not drawn one by one";
    work.StepProgress();
    EXPECT_EQ(bar->value(), 300);
    work.Hide();
}
