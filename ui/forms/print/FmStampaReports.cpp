/*
 * Builds two dialogs on the shared print dialog and keeps their controls and their models in step.
 * Each constructor fills the base's user panel, hides it, and then has the base finish the form. A
 * user's click writes into the model, and Refresh afterwards copies the model back to the
 * controls, so the model decides what they show. Both Refresh methods use the controls without a
 * null check, so the controls must be created before the first refresh can happen.
 */
#include "FmStampaReports.h"

#include "ArticoliStampa.h"
#include "FormWidgets.h"
#include "Localizzazione.h"
#include "UIServices.h"
#include "WidgetTextApplier.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSizePolicy>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The parent owns and deletes the widget, so callers keep plain pointers. The object name is what
// findChild looks for, and QLatin1String limits it to Latin-1 text.
template <class T>
T* Named(QWidget* parent, const char* name) {
    auto* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

// ---- test points

Tfm_stampa_testpoint::Tfm_stampa_testpoint(TStampaTestPointModel& model, QWidget* parent)
    : Tfm_stampa(model, parent), FModel(model) {
    // FModel here is this class's own reference, typed for the test points. The base has a private
    // member of the same name for the same object, seen there only as TStampaModel.
    auto* layout = new QVBoxLayout(UserPanel());
    FTestPoint = Named<QRadioButton>(UserPanel(), "rbTestPoint");
    FAll = Named<QRadioButton>(UserPanel(), "rbAll");
    layout->addWidget(FTestPoint);
    layout->addWidget(FAll);
    // Uses clicked rather than toggled: setChecked in Refresh emits toggled but not clicked, so a
    // refresh does not come back into the model as if the user had chosen.
    connect(FTestPoint, &QRadioButton::clicked, this, [this](bool checked) {
        FModel.rbTestPointClick(checked);
        Refresh();
    });
    connect(FAll, &QRadioButton::clicked, this, [this](bool checked) {
        FModel.rbAllClick(checked);
        Refresh();
    });
    UserPanel()->hide();
    FinishStampa();
    ApplyFormTexts(*this, QStringLiteral("Tfm_stampa_testpoint"));
    setObjectName(QStringLiteral("Tfm_stampa_testpoint"));
}

// Radio buttons with one parent exclude each other, and Qt ignores unchecking the one that is
// checked. Going from rbTestPoint to rbAll, the first call does nothing and the second marks FAll,
// which releases FTestPoint.
void Tfm_stampa_testpoint::Refresh() {
    Tfm_stampa::Refresh();
    FTestPoint->setChecked(FModel.rbTestPoint());
    FAll->setChecked(FModel.rbAll());
}

// ---- bill of materials and quote

Tfm_stampa_preventivi::Tfm_stampa_preventivi(TStampaPreventiviModel& model, QWidget* parent)
    : Tfm_stampa(model, parent), FModel(model) {
    // Only the printer box of the selection panel, on top; the whole project prints.
    ProgettoTreeView()->hide();
    grSelezione()->hide();

    // Row 0 holds the two check boxes side by side; the price group below spans both columns.
    auto* grid = new QGridLayout(UserPanel());
    FPrezzi = Named<QCheckBox>(UserPanel(), "CkPrezzi");
    FDescrizione = Named<QCheckBox>(UserPanel(), "ckDescrizione");
    grid->addWidget(FPrezzi, 0, 0);
    grid->addWidget(FDescrizione, 0, 1);
    FGruppoPrezzi = NewGroup(UserPanel(), "gbPrezzi");
    auto* prices = new QGridLayout(FGruppoPrezzi);
    FLabelPrezzi = NewLabel(FGruppoPrezzi, "lbPrezzi");
    FListino = NewCombo(FGruppoPrezzi, "cbPrezzi");
    FIva = Named<QCheckBox>(FGruppoPrezzi, "ckIVA");
    FTipoIva = NewCombo(FGruppoPrezzi, "cbIVA");
    FSconto = Named<QCheckBox>(FGruppoPrezzi, "ckSconto");
    FTipoSconto = NewCombo(FGruppoPrezzi, "cbSconto");
    FValoreSconto = NewEdit(FGruppoPrezzi, "edSconto");
    FSimboloSconto = NewLabel(FGruppoPrezzi, "lbSimboloSconto");
    FRaggruppa = Named<QCheckBox>(FGruppoPrezzi, "ckRaggruppa");
    // Four columns, set by the discount row: box, kind, value, symbol. The wider controls span the
    // rest, so the right edges line up.
    prices->addWidget(FLabelPrezzi, 0, 0);
    prices->addWidget(FListino, 0, 1, 1, 3);
    prices->addWidget(FIva, 1, 0);
    prices->addWidget(FTipoIva, 1, 1, 1, 3);
    prices->addWidget(FSconto, 2, 0);
    prices->addWidget(FTipoSconto, 2, 1);
    prices->addWidget(FValoreSconto, 2, 2);
    prices->addWidget(FSimboloSconto, 2, 3);
    prices->addWidget(FRaggruppa, 3, 0, 1, 4);
    grid->addWidget(FGruppoPrezzi, 1, 0, 1, 2);
    // The items are ours: the price list kinds, the two VAT rates, the two discount kinds.
    FListino->addItems({QStringLiteral("Listino"), QStringLiteral("Acquisto netto"), QStringLiteral("Costo totale"),
                        QStringLiteral("Vendita con costi"), QStringLiteral("Vendita netto"), QStringLiteral("Acquisto")});
    // Positions count, not texts: CkPrezziClick stores currentIndex in the model and Refresh
    // selects by it. Reordering or inserting an item changes what a stored index means.
    FTipoIva->addItems({QStringLiteral("IVA 1"), QStringLiteral("IVA 2")});
    FTipoSconto->addItems({QStringLiteral("%"), QStringLiteral("Importo")});
    for (QCheckBox* box : {FPrezzi, FDescrizione, FIva, FSconto, FRaggruppa})
        connect(box, &QCheckBox::clicked, this, [this] { CkPrezziClick(); });
    // The activated signal comes from a user's choice only, even of the item already selected, so
    // filling the lists above or setting an index in Refresh does not run the handler.
    for (QComboBox* combo : {FListino, FTipoIva, FTipoSconto})
        connect(combo, &QComboBox::activated, this, [this] { CkPrezziClick(); });
    // Runs on Enter or when the field loses the focus. A refused text puts the cursor back in the
    // field and stays there to be corrected until a Refresh writes the model's text over it.
    connect(FValoreSconto, &QLineEdit::editingFinished, this, [this] {
        if (!FModel.Report().SetDiscountText(FValoreSconto->text())) FValoreSconto->setFocus();
    });
    UserPanel()->hide();

    FSalva = new QPushButton(this);
    FSalva->setObjectName(QStringLiteral("SalvaButton"));
    // The base constructor has already built the button row, so it can be found by name here.
    // Adding the button to the row's layout also moves it from the dialog to the row as its
    // parent.
    if (QWidget* row = findChild<QWidget*>(QStringLiteral("Panel3")); row && row->layout()) row->layout()->addWidget(FSalva);
    connect(FSalva, &QPushButton::clicked, this, [this] {
        const QString file = AskExportFile();
        // An empty name means the save dialog was cancelled, and then nothing is exported.
        if (!file.isEmpty()) FModel.SalvaButtonClick(file);
    });
    FinishStampa();
    ApplyFormTexts(*this, QStringLiteral("Tfm_stampa_preventivi"));
    setObjectName(QStringLiteral("Tfm_stampa_preventivi"));
    // With its options hidden the form is as high as the printer box between the title and the
    // buttons, as the schematic's without its options: no empty band where they would stand.
    Splitter1()->setHandleWidth(0);
    PanelSelezione()->setMinimumSize(0, 0);
    // With a vertical policy of Maximum the splitter's size hint is its upper limit, so the layout
    // does not stretch it.
    Splitter1()->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setSizeGripEnabled(false);
    // The hides and texts above have changed the size hints. Activating the layout recalculates
    // them before the form is measured and then fixed at that size; measured earlier, it could
    // keep a stale height.
    layout()->activate();
    adjustSize();
    setFixedSize(sizeHint());
}

// Static, so it can be called without a dialog. An empty result stands for a cancelled dialog.
QString Tfm_stampa_preventivi::AskExportFile() {
    TFileRequest request;
    request.Title = QStringLiteral("Export");
    request.Filter = QStringLiteral("File csv (*.csv)|*.csv");
    request.DefaultExt = CsvDefaultExtension;
    request.OverwritePrompt = true;
    return UIServices().SaveFileDialog(request) ? request.FileName : QString();
}

// Shared by the five check boxes and three combos. It copies the whole set whichever one was
// clicked, lets the model work out what follows from it, and shows the result. The discount value
// is left out because it goes through SetDiscountText when its edit ends.
void Tfm_stampa_preventivi::CkPrezziClick() {
    TQuotePriceControls& c = FModel.Report().Controls;
    c.Prices = FPrezzi->isChecked();
    c.LongDescriptions = FDescrizione->isChecked();
    c.PriceIndex = FListino->currentIndex();
    c.Vat = FIva->isChecked();
    c.VatIndex = FTipoIva->currentIndex();
    c.Discount = FSconto->isChecked();
    c.DiscountIndex = FTipoSconto->currentIndex();
    c.GroupCosts = FRaggruppa->isChecked();
    FModel.Report().UpdatePriceOptions();
    Refresh();
}

// None of these setters sends a signal the constructor connected, or they are set quietly, so a
// refresh does not start CkPrezziClick and loop.
void Tfm_stampa_preventivi::Refresh() {
    Tfm_stampa::Refresh();
    const TQuotePrint& print = FModel.Report();
    const TQuotePriceControls& c = print.Controls;
    FPrezzi->setText(print.CkPrezziCaption);
    FPrezzi->setChecked(c.Prices);
    FDescrizione->setChecked(c.LongDescriptions);
    SetComboIndexQuietly(*FListino, c.PriceIndex);
    FIva->setChecked(c.Vat);
    SetComboIndexQuietly(*FTipoIva, c.VatIndex);
    FSconto->setChecked(c.Discount);
    SetComboIndexQuietly(*FTipoSconto, c.DiscountIndex);
    FValoreSconto->setText(c.DiscountText);
    FRaggruppa->setChecked(c.GroupCosts);
    // The casts give the list a single element type, since the widgets are of different classes.
    for (QWidget* widget : {static_cast<QWidget*>(FGruppoPrezzi), static_cast<QWidget*>(FLabelPrezzi),
                            static_cast<QWidget*>(FListino), static_cast<QWidget*>(FIva), static_cast<QWidget*>(FSconto)})
        widget->setEnabled(c.PriceGroupEnabled);
    // In Qt a child of a disabled widget is disabled too, so this flag and those below take effect
    // only while the price group itself is enabled.
    FTipoIva->setEnabled(c.VatKindEnabled);
    for (QWidget* widget : {static_cast<QWidget*>(FTipoSconto), static_cast<QWidget*>(FValoreSconto),
                            static_cast<QWidget*>(FSimboloSconto)})
        widget->setEnabled(c.DiscountEnabled);
    FSimboloSconto->setText(c.DiscountSymbol);
    FRaggruppa->setEnabled(c.GroupCostsEnabled);
}
