// Form texts on real Qt widgets through the widget applier (offscreen platform).

#include "Localizzazione.h"
#include "ValuteNazioni.h"
#include "WidgetEnvironment.h"
#include "WidgetTextApplier.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// Common ground of the tests: each builds controls under the object names the caption table looks
// for, applies a form class through the applier and reads the texts back from the widgets.
class LocaleWidgets : public testing::Test {
protected:
    // The parent owns the new widget and, when it has a layout, the layout takes it in. A parent
    // without a layout still becomes the QObject parent, which is enough for a search by name.
    template <typename T> static T* Make(const char* name, QWidget* parent) {
        auto* w = new T(parent);
        w->setObjectName(name);
        if (parent != nullptr && parent->layout() != nullptr) parent->layout()->addWidget(w);
        return w;
    }

    // Locales get only its address; as a fixture member it outlives those made in the test bodies.
    TWidgetTextApplier FApplier;
};

// The options form: tab pages, framed group boxes, check boxes, labels, buttons, a radio group
// (a group box of radio buttons) and the form title.
TEST_F(LocaleWidgets, OptionsForm) {
    // On the stack and declared before its children, which it deletes at the end of the test.
    QDialog form;
    new QVBoxLayout(&form);
    auto* tabs = Make<QTabWidget>("PageControl1", &form);
    QWidget* pages[5];
    const char* pageNames[] = {"tbGenerale", "tbEditor", "tbDatiUtente", "tbCavi", "tbAggiornamento"};
    for (int i = 0; i < 5; ++i) {
        // Made without a parent: addTab moves the page into the tab widget's inner stack, the
        // place where the applier looks to find its tab.
        pages[i] = new QWidget;
        pages[i]->setObjectName(pageNames[i]);
        new QVBoxLayout(pages[i]);
        tabs->addTab(pages[i], "designed");
    }
    auto* grUndo = Make<QGroupBox>("grUndo", pages[0]);
    new QVBoxLayout(grUndo);
    auto* ckUndo = Make<QCheckBox>("ckUndoillimitato", grUndo);
    auto* lbLimite = Make<QLabel>("lbLimiteUndo", grUndo);
    auto* rg = Make<QGroupBox>("rgAutoUpdate", pages[4]);
    new QVBoxLayout(rg);
    QRadioButton* radios[5];
    // The buttons have no name of their own; the texts reach them by their order inside
    // rgAutoUpdate.
    for (auto*& r : radios)
        r = Make<QRadioButton>("", rg);
    auto* ok = Make<QPushButton>("OKButton", &form);
    auto* cancel = Make<QPushButton>("AnnullaButton", &form);
    auto* unrelated = Make<QLabel>("lbUnrelated", &form);
    // A control the caption table does not know; its text must come through unchanged.
    unrelated->setText("designed");

    // One entry of the ini file replaces one built-in text; all the others expected below are the
    // built-in ones.
    TLocale locale(TIniFile::FromBytes("[Fmparams_ondaschema]\nMSG712=Weekly\n"));
    // Must come before ApplyTexts, which writes to the widgets through this applier.
    locale.SetTextApplier(&FApplier);
    locale.ApplyTexts(&form, "Tfm_params_ondaschema");

    EXPECT_EQ(form.windowTitle(), "Ondaschema 1.0");
    const QStringList tabTexts = {"Generale", "Editor", "Dati Utente", "Cavi", "Aggiornamento"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tabs->tabText(i), tabTexts[i]);
    // The spaces around the title belong to the built-in text and are not trimmed.
    EXPECT_EQ(grUndo->title(), " Undo ");
    EXPECT_EQ(ckUndo->text(), "Undo illimitato");
    EXPECT_EQ(lbLimite->text(), "Livelli Undo");
    EXPECT_EQ(rg->title(), " Frequenza ");
    // Only the second item, index 1, comes from the ini file; its neighbours show that the entry
    // moved nothing else.
    const QStringList items = {"1 giorno", "Weekly", "2 settimane", "1 mese", "2 mesi"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(radios[i]->text(), items[i]);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(cancel->text(), "Annulla");
    EXPECT_EQ(unrelated->text(), "designed");
}

// The main window: menus and menu items, tool-button and combo-box hints, tab captions, the
// legend with hints on labels and shapes.
TEST_F(LocaleWidgets, MainWindow) {
    QMainWindow form;
    // Set beforehand and expected to read the same after the texts are applied.
    form.setWindowTitle("Ondaschema");
    QMenu* file = form.menuBar()->addMenu("designed");
    file->setObjectName("File1");
    QAction* nuovo = file->addAction("designed");
    nuovo->setObjectName("Nuovo1");
    // A child of the form but in no menu: the action must be found through the object tree, not
    // through the menu bar.
    QAction* lista = new QAction("designed", &form);
    lista->setObjectName("ListaMateriali1");
    auto* central = new QWidget;
    new QVBoxLayout(central);
    // Gives the central widget and all that is made in it to the window, so that a search from the
    // form reaches them.
    form.setCentralWidget(central);
    auto* nuovoButton = Make<QToolButton>("NuovoButton", central);
    auto* copia = Make<QToolButton>("CopiaButton", central);
    auto* zoom = Make<QComboBox>("cbZoom", central);
    auto* tabs = Make<QTabWidget>("PageControl", central);
    auto* libs = new QWidget;
    libs->setObjectName("TabLibrerie");
    tabs->addTab(libs, "designed");
    auto* legend = Make<QGroupBox>("gbLegenda", central);
    new QVBoxLayout(legend);
    auto* verde = Make<QLabel>("lbVerde", legend);
    // A plain frame has no caption to set; only the hint can land on it.
    auto* shape = Make<QFrame>("shVerde", legend);

    // An empty ini file, so every text below is a built-in one.
    TLocale locale(TIniFile{});
    locale.SetTextApplier(&FApplier);
    locale.ApplyTexts(&form, "Tfm_main");

    EXPECT_EQ(form.windowTitle(), "Ondaschema");
    EXPECT_EQ(file->title(), "File");
    EXPECT_EQ(nuovo->text(), "Nuovo");
    EXPECT_EQ(lista->text(), "Stampa Distinta Materiali...");
    EXPECT_EQ(nuovoButton->toolTip(), "Nuovo Schema");
    EXPECT_EQ(copia->toolTip(), "Copia");
    EXPECT_EQ(zoom->toolTip(), "Zoom");
    // The caption belongs to the page TabLibrerie but shows on the tab widget, at the page's
    // index.
    EXPECT_EQ(tabs->tabText(0), "Librerie");
    EXPECT_EQ(legend->title(), "  Legenda Range  ");
    EXPECT_EQ(verde->text(), "Valore corretto");
    // The same label takes both a caption and a hint; neither replaces the other.
    EXPECT_EQ(verde->toolTip(), "Valore corretto");
    EXPECT_EQ(shape->toolTip(), "Valore corretto");
}

// List-view columns and the joined message of the extra-products form.
TEST_F(LocaleWidgets, ExtraProductsForm) {
    QDialog form;
    new QVBoxLayout(&form);
    auto* list = Make<QTreeWidget>("ListProdotti", &form);
    // Set before the texts are applied: the applier refuses a column beyond the count and does not
    // add one.
    list->setColumnCount(4);
    auto* message = Make<QLabel>("lbMessaggio", &form);

    TLocale locale(TIniFile{});
    locale.SetTextApplier(&FApplier);
    locale.ApplyTexts(&form, "Tfm_prodotti_extra");

    const QStringList columns = {"Articolo", "Codice", "Libreria", "Tipo"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list->headerItem()->text(i), columns[i]);
    // Four line breaks make a message of five lines; the marker that stands for a break must not
    // be left in the text.
    EXPECT_EQ(message->text().count(u'\n'), 4);
    EXPECT_FALSE(message->text().contains("<NEWLINE>"));
}

// Grid headings (row 0) with the currency of the settings; a grid with fewer columns takes
// the headings it has room for.
TEST_F(LocaleWidgets, PriceGridHeadings) {
    QDialog form;
    new QVBoxLayout(&form);
    auto* grid = Make<QTableWidget>("sgPrezzi", &form);
    // Headings go into row 0, so the grid needs at least one row before the texts are applied; the
    // others show that nothing goes further down.
    grid->setRowCount(3);
    grid->setColumnCount(6);
    // The one heading cell that exists already: its text is replaced, while the applier makes the
    // items of the other five columns.
    grid->setItem(0, 1, new QTableWidgetItem("designed"));
    auto* symbol = Make<QLabel>("lbDivisa", &form);

    // Settings with a currency and no nation. Declared before the locale, which is given its
    // address, so it is destroyed after it.
    class TSettings : public ILocaleSettings {
    public:
        const TValuta* CurrentCurrency() const override { return Currency.get(); }
        const TNazione* CurrentNation() const override { return nullptr; }
        // The second field, "br", is the one that turns up in the price headings and in the
        // lbDivisa label.
        std::unique_ptr<TValuta> Currency = TValuta::CreateFromFields("BRL", "br", 4, "Brazilian Real");
    } settings;
    TLocale locale(TIniFile{});
    locale.SetTextApplier(&FApplier);
    // Before ApplyTexts, as the currency is put into the texts while they are applied.
    locale.SetSettings(&settings);
    locale.ApplyTexts(&form, "Tfm_prezzi_prodotto");

    // Columns 3 and 5 end with the currency symbol; column 4 carries a percent sign and no
    // currency.
    const QStringList headings = {"Codice",
                                  "Articolo",
                                  "Descrizione",
                                  "Prezzo Listino br",
                                  "Sconto da Listino %",
                                  "Prezzo Acquisto Netto br"};
    for (int c = 0; c < 6; ++c) {
        // ASSERT, not EXPECT: the next line dereferences the item, and a missing one must end the
        // test instead of crashing it.
        ASSERT_NE(grid->item(0, c), nullptr) << c;
        EXPECT_EQ(grid->item(0, c)->text(), headings[c]);
    }
    // A cell never written has no item, so null shows that row 1 was left alone.
    EXPECT_EQ(grid->item(1, 0), nullptr);
    EXPECT_EQ(symbol->text(), "br");
}

// A radio group made of a button group; OK carrying a caption rather than the OK label.
TEST_F(LocaleWidgets, ReplaceCableForm) {
    QDialog form;
    new QVBoxLayout(&form);
    // The box takes two kinds of text: its own title as caption, and one item for each radio
    // button inside it.
    auto* box = Make<QGroupBox>("TipoSostituzione", &form);
    new QVBoxLayout(box);
    for (int i = 0; i < 3; ++i)
        Make<QRadioButton>("", box);
    auto* ok = Make<QPushButton>("OKButton", &form);

    TLocale locale(TIniFile{});
    locale.SetTextApplier(&FApplier);
    locale.ApplyTexts(&form, "Tfm_sostituzionecavo");
    EXPECT_EQ(box->title(), "Sostituire su");
    // findChildren gives the buttons in the order they were made, the same order the applier
    // counts them in.
    const QList<QRadioButton*> radios = box->findChildren<QRadioButton*>();
    // Stops the test before the indexing below when the count is wrong.
    ASSERT_EQ(radios.size(), 3);
    EXPECT_EQ(radios[0]->text(), "Selezione");
    EXPECT_EQ(radios[1]->text(), "Foglio");
    EXPECT_EQ(radios[2]->text(), "Schema");
    // The OKButton of this form class has a text of its own, where the options form shows "OK".
    EXPECT_EQ(ok->text(), "Sostituire");
}

// The applier by widget type: which texts land where, and which have no place.
TEST_F(LocaleWidgets, ApplierByWidgetType) {
    QWidget owner;
    auto* label = new QLabel(&owner);
    auto* frame = new QFrame(&owner);
    auto* combo = new QComboBox(&owner);
    combo->addItems({"a", "b"});
    auto* listWidget = new QListWidget(&owner);
    listWidget->addItems({"a", "b"});
    // Not a widget: it only lists the buttons, which belong to owner, and its items follow the
    // order of addButton.
    QButtonGroup group;
    auto* b1 = new QRadioButton(&owner);
    auto* b2 = new QRadioButton(&owner);
    group.addButton(b1);
    group.addButton(b2);
    auto* tree = new QTreeWidget(&owner);
    tree->setColumnCount(2);
    // Three columns but no rows: index 0 passes the column check, so only the missing row can
    // refuse the heading.
    auto* emptyTable = new QTableWidget(0, 3, &owner);
    auto* table = new QTableWidget(2, 2, &owner);
    // A model of its own behind a plain QTableView, to reach the branches that go through
    // QAbstractItemModel and not through a table widget.
    QStandardItemModel model(2, 2);
    auto* view = new QTableView(&owner);
    view->setModel(&model);
    QObject plain;
    QAction action(nullptr);

    struct TCase {
        const char* Name;
        QObject* Target;
        TTextProperty Property;
        int Index;
        bool Set;
    };
    // Index -1 marks the properties that ignore it, except in "negative item", where it must be
    // refused. With two entries in the combo box, the group and the tree, 1 is the last valid
    // index and 2 the first beyond.
    const TCase cases[] = {
        {"label caption", label, TTextProperty::Caption, -1, true},
        {"plain frame has no caption", frame, TTextProperty::Caption, -1, false},
        {"frame hint", frame, TTextProperty::Hint, -1, true},
        {"action hint", &action, TTextProperty::Hint, -1, true},
        {"plain object hint", &plain, TTextProperty::Hint, -1, false},
        {"combo item", combo, TTextProperty::Item, 1, true},
        {"combo item beyond", combo, TTextProperty::Item, 2, false},
        {"list item", listWidget, TTextProperty::Item, 0, true},
        {"button group item", &group, TTextProperty::Item, 1, true},
        {"button group item beyond", &group, TTextProperty::Item, 2, false},
        {"negative item", combo, TTextProperty::Item, -1, false},
        {"tree column", tree, TTextProperty::Column, 1, true},
        {"tree column beyond", tree, TTextProperty::Column, 2, false},
        {"table column", table, TTextProperty::Column, 0, true},
        {"model column", view, TTextProperty::Column, 1, true},
        {"table heading", table, TTextProperty::Heading, 1, true},
        {"heading of a grid without rows", emptyTable, TTextProperty::Heading, 0, false},
        {"heading beyond", table, TTextProperty::Heading, 2, false},
        {"model heading", view, TTextProperty::Heading, 0, true},
        {"label has no columns", label, TTextProperty::Column, 0, false},
        {"title of a widget", frame, TTextProperty::Title, -1, true},
        {"title of a plain object", &plain, TTextProperty::Title, -1, false},
    };
    // All cases run on the same objects and write the same text; the name in the message tells
    // which one failed.
    for (const TCase& c : cases)
        EXPECT_EQ(FApplier.SetText(*c.Target, c.Property, c.Index, "T"), c.Set) << c.Name;
    EXPECT_EQ(label->text(), "T");
    EXPECT_EQ(combo->itemText(1), "T");
    EXPECT_EQ(listWidget->item(0)->text(), "T");
    EXPECT_EQ(b2->text(), "T");
    // Only index 1 of the group was set, so the first button must still be empty.
    EXPECT_EQ(b1->text(), "");
    EXPECT_EQ(tree->headerItem()->text(1), "T");
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "T");
    // The heading is an ordinary cell of row 0, apart from the header item checked just above.
    EXPECT_EQ(table->item(0, 1)->text(), "T");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "T");
    // The model starts without items; setting the heading through its index makes the one read
    // here.
    EXPECT_EQ(model.item(0, 0)->text(), "T");
    EXPECT_EQ(action.toolTip(), "T");
}

} // namespace
