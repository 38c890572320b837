/*
 * Shows the update wizard and forwards the user's input to it. Clicks and ticks go straight to the
 * wizard's slots; the wizard answers with Changed, upon which Refresh copies its current view into
 * the controls, or with Closing, which ends the dialog. The view decides nothing about the steps
 * itself. Closing by the user passes through done, which first cancels a wizard that is still
 * open.
 */
#include "FmUpgradeOndaschema.h"

#include "FormWidgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QPushButton* NewWizardButton(QWidget* parent, const char* name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

QCheckBox* NewCheck(QWidget* parent, const char* name) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// One group of the versions panel: its status line, the installed and offered versions, the
// tick box.
QGroupBox* VersionGroup(QWidget* parent, const char* group, QLabel*& status, const char* statusName,
                        const char* installedCaption, QLabel*& installed, const char* installedName,
                        const char* offeredCaption, QLabel*& offered, const char* offeredName, QCheckBox*& tick,
                        const char* tickName) {
    QGroupBox* box = NewGroup(parent, group);
    auto* grid = new QGridLayout(box);
    status = NewLabel(box, statusName);
    QFont bold = status->font();
    bold.setBold(true);
    status->setFont(bold);
    grid->addWidget(status, 0, 0, 1, 2);
    grid->addWidget(NewLabel(box, installedCaption), 1, 0);
    installed = NewLabel(box, installedName);
    grid->addWidget(installed, 1, 1);
    grid->addWidget(NewLabel(box, offeredCaption), 2, 0);
    offered = NewLabel(box, offeredName);
    grid->addWidget(offered, 2, 1);
    tick = NewCheck(box, tickName);
    // Spans both columns; in the program's group the constructor later puts the release button in
    // the right one, on this same row.
    grid->addWidget(tick, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    return box;
}

// Shows one group's texts and its tick box (quietly: the model already knows).
void ShowGroup(QLabel* status, const QString& statusText, QLabel* installed, const QString& installedText,
               QLabel* offered, const QString& offeredText, QCheckBox* tick, bool ticked, bool enabled) {
    status->setText(statusText);
    installed->setText(installedText);
    offered->setText(offeredText);
    // setChecked would otherwise emit toggled, which is connected to the wizard's tick slots, and
    // so send a change back in the middle of a Refresh.
    const QSignalBlocker quiet(tick);
    tick->setChecked(ticked);
    tick->setEnabled(enabled);
}

} // namespace

Tfm_upgrade_ondaschema::Tfm_upgrade_ondaschema(TUpgradeModel& model, QWidget* parent)
    : TFormDialog(model, parent), FWizard(model.Wizard()) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 8);

    // Only the title is kept in a field, because Refresh rewrites it; the heading is not touched
    // again after construction.
    QLabel* heading = nullptr;
    QWidget* top =
        NewWizardHeader(this, style()->standardIcon(QStyle::SP_ArrowDown).pixmap(32, 32), heading, FTitolo);
    outer->addWidget(top);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 8, 8, 8);
    FDownloadPanel = new QWidget(this);
    FDownloadPanel->setObjectName(QStringLiteral("DownloadPanel"));
    auto* download = new QVBoxLayout(FDownloadPanel);
    FDescrizione = NewLabel(FDownloadPanel, "lbDescrizione");
    FDescrizione->setWordWrap(true);
    download->addWidget(FDescrizione);
    download->addStretch(1);
    FStato = NewLabel(FDownloadPanel, "lbStato");
    download->addWidget(FStato);
    FProgress = new QProgressBar(FDownloadPanel);
    FProgress->setObjectName(QStringLiteral("ProgressBar1"));
    FProgress->setRange(0, 100);
    FProgress->setTextVisible(false);
    download->addWidget(FProgress);
    body->addWidget(FDownloadPanel);

    FVersioniPanel = new QWidget(this);
    FVersioniPanel->setObjectName(QStringLiteral("VersioniPanel"));
    auto* versions = new QVBoxLayout(FVersioniPanel);
    versions->setContentsMargins(0, 0, 0, 0);
    versions->addWidget(VersionGroup(FVersioniPanel, "GroupLibreria", FStatoLibreria, "lbStatoLibreria",
                                     "labLibreriaAttuale", FLibreriaAttuale, "lbLibreriaAttuale", "labLibreriaNuova",
                                     FLibreriaNuova, "lbLibreriaNuova", FAggiornaLibreria, "ckAggiornaLibreria"));
    QGroupBox* program =
        VersionGroup(FVersioniPanel, "GroupOndaschema", FStatoOndaschema, "lbStatoOndaschema", "labOndaschemaAttuale",
                     FOndaschemaAttuale, "lbOndaschemaAttuale", "labOndaschemaNuovo", FOndaschemaNuovo,
                     "lbOndaschemaNuovo", FAggiornaOndaschema, "ckAggiornaOndaschema");
    FRelease = NewWizardButton(program, "ReleaseButton");
    // The cast relies on VersionGroup giving its box a QGridLayout; another layout there would
    // break this line without a compile error.
    static_cast<QGridLayout*>(program->layout())->addWidget(FRelease, 3, 1, Qt::AlignRight);
    versions->addWidget(program);
    body->addWidget(FVersioniPanel);
    outer->addLayout(body, 1);

    // The buttons: "Opzioni ..." at the left, "< Indietro", "Avanti >" and "Annulla" at the right;
    // the dialog's OK has no place in a wizard.
    auto* buttons = static_cast<QHBoxLayout*>(ButtonPanel()->layout());
    FOpzioni = NewWizardButton(ButtonPanel(), "OpzioniButton");
    FIndietro = NewWizardButton(ButtonPanel(), "IndietroButton");
    FAvanti = NewWizardButton(ButtonPanel(), "AvantiButton");
    buttons->insertWidget(0, FOpzioni);
    // With the options button in at 0, the panel's own first item has moved to 1. Positions 2 and
    // 3 therefore put these two right behind that item and ahead of the rest of the panel.
    buttons->insertWidget(2, FIndietro);
    buttons->insertWidget(3, FAvanti);
    OKButton()->hide();
    // A hidden button can still be pressed by a call to click(); a disabled one ignores it.
    OKButton()->setEnabled(false);
    ButtonPanel()->layout()->setContentsMargins(8, 0, 8, 0);
    outer->addWidget(ButtonPanel());

    connect(FAvanti, &QPushButton::clicked, &FWizard, &TUpgradeWizard::AvantiButtonClick);
    connect(FIndietro, &QPushButton::clicked, &FWizard, &TUpgradeWizard::IndietroButtonClick);
    connect(FOpzioni, &QPushButton::clicked, &FWizard, &TUpgradeWizard::OpzioniButtonClick);
    connect(FRelease, &QPushButton::clicked, &FWizard, &TUpgradeWizard::ReleaseButtonClick);
    connect(FAggiornaLibreria, &QCheckBox::toggled, &FWizard, &TUpgradeWizard::SetLibraryTicked);
    connect(FAggiornaOndaschema, &QCheckBox::toggled, &FWizard, &TUpgradeWizard::SetProgramTicked);
    // The handlers above do not repaint. A wizard slot that alters the view has to emit Changed
    // for the dialog to show it.
    connect(&FWizard, &TUpgradeWizard::Changed, this, &Tfm_upgrade_ondaschema::Refresh);
    connect(&FWizard, &TUpgradeWizard::Closing, this, &Tfm_upgrade_ondaschema::WizardClosing);

    FinishForm(TFormKeys::NoButtonKeys);
    // Texts the update page sent reach these labels: none of them is ever read as markup (an
    // image or a link in it would be fetched or shown), and none needs any.
    for (QLabel* label : findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    // The labels' own texts, which Refresh falls back on while the wizard has no status to give.
    // They must be taken before the first Refresh, which overwrites the labels.
    FStatoLibreriaText = FStatoLibreria->text();
    FStatoOndaschemaText = FStatoOndaschema->text();
    // No border icons: the wizard closes through its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(480, 360);
    // Comes last because it needs the controls made, and the two fallback texts stored.
    Refresh();
}

// Copies the wizard's whole view each time rather than what changed, so it can be called at any
// moment after construction and repeated without harm.
void Tfm_upgrade_ondaschema::Refresh() {
    const TUpgradeView& view = FWizard.View();
    FTitolo->setText(view.Title);
    FDescrizione->setText(view.Text);
    FStato->setText(view.Status);
    FStato->setVisible(view.StatusVisible);
    FProgress->setVisible(view.ProgressVisible);
    // A total of zero or less means it is not known: a range of 0 to 0 makes Qt draw a busy bar,
    // and the division below is not reached with a zero divisor.
    if (view.ProgressMax <= 0) {
        FProgress->setRange(0, 0);
    } else {
        FProgress->setRange(0, 1000);
        // Scaled to thousandths, since the bar takes int and the positions are 64-bit. Position
        // 300 of 1200 gives 300 * 1000 / 1200 = 250; a position of 1500 is first cut to 1200 and
        // gives 1000. Multiplying before dividing matters, as 300 / 1200 alone would be 0 in
        // integers.
        FProgress->setValue(static_cast<int>(std::min<qint64>(view.ProgressPosition, view.ProgressMax) * 1000 /
                                             view.ProgressMax));
    }
    FDownloadPanel->setVisible(view.DownloadPanelVisible);
    FVersioniPanel->setVisible(view.VersioniPanelVisible);
    ShowGroup(FStatoLibreria, view.StatoLibreria.isEmpty() ? FStatoLibreriaText : view.StatoLibreria,
              FLibreriaAttuale, view.LibreriaAttuale, FLibreriaNuova, view.LibreriaNuova, FAggiornaLibreria,
              view.LibreriaTicked, view.LibreriaEnabled);
    ShowGroup(FStatoOndaschema, view.StatoOndaschema.isEmpty() ? FStatoOndaschemaText : view.StatoOndaschema,
              FOndaschemaAttuale, view.OndaschemaAttuale, FOndaschemaNuovo, view.OndaschemaNuovo,
              FAggiornaOndaschema, view.OndaschemaTicked, view.OndaschemaEnabled);
    FRelease->setVisible(view.ReleaseVisible);
    FAvanti->setText(view.AvantiText);
    FAvanti->setEnabled(view.AvantiEnabled);
    // The first page (the menu command's, or the background offer's) goes on by Enter.
    FAvanti->setDefault(FWizard.Page() == 0 || FWizard.Page() == 5);
    AnnullaButton()->setEnabled(view.AnnullaEnabled);
    FOpzioni->setEnabled(view.OpzioniEnabled);
    FIndietro->setEnabled(view.IndietroEnabled);
}

// Relies on the default flag that Refresh sets on pages 0 and 5, so the key follows the page
// without a test of its own.
void Tfm_upgrade_ondaschema::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && FAvanti->isDefault()) {
        // Accepted even when the button is disabled or hidden: Enter is then swallowed here and
        // does not reach the base class.
        event->accept();
        if (FAvanti->isEnabled() && FAvanti->isVisible()) FAvanti->click();
        return;
    }
    TFormDialog::keyPressEvent(event);
}

// Answers the wizard's own Closing. It calls QDialog::done and not the override below, so a wizard
// that ends by itself is not cancelled on the way out. The visibility test ignores a Closing that
// arrives while the dialog is not shown.
void Tfm_upgrade_ondaschema::WizardClosing() {
    if (isVisible()) QDialog::done(FWizard.QuitRequested() ? Accepted : Rejected);
}

// The result passed in is not used. What exec() returns depends on the wizard alone: Accepted when
// it asked to quit, Rejected otherwise, so a caller must read Accepted as a request to quit and
// not as a finished update.
void Tfm_upgrade_ondaschema::done(int result) {
    // However it closes (Annulla, the title bar, Escape), a wizard still open is cancelled: its
    // transfer aborted, its downloads removed.
    if (!FWizard.Closed()) {
        Model().AnnullaButtonClick();
        FWizard.AnnullaButtonClick();
    }
    QDialog::done(FWizard.QuitRequested() ? Accepted : Rejected);
}

// Sends a rejection directly to done, bypassing the base class's reject, so that the cancelling
// there is the one way out.
void Tfm_upgrade_ondaschema::reject() {
    done(Rejected);
}
