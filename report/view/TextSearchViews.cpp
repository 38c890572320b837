/*
 * Shows the text search on Qt widgets: a toolbar that drives a search preview, and a dialog that
 * edits a report's search settings. The toolbar keeps no search state; clicks and keys go to
 * FPreview, which calls back through OnControlsChange and OnLanguageChange so that the widgets are
 * set again from its Controls(). The dialog copies its model into the controls in Fill and back in
 * Read, and applies the model once the dialog has finished. ReportAssigned has to come before
 * ShowModal, as it loads the settings and the window's place.
 */
#include "TextSearchViews.h"

#include "EngineTexts.h"
#include "IniStorage.h"
#include "OndaError.h"
#include "PreviewGlyphs.h"
#include "PrintPreview.h"
#include "Producer.h"
#include "SearchIcons.h"

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>

namespace {

QToolButton* MakeButton(QWidget* parent, const char* name, const TrpDoubleGlyphIcon& picture) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    button->setIcon(DoubleGlyphIcon(picture));
    button->setFixedSize(23, 22);
    // Disabled until UpdateControls sets the state from the preview.
    button->setEnabled(false);
    return button;
}

QPushButton* MakePush(QWidget* parent, const char* name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setMinimumSize(55, 23);
    // A click leaves the focus where it was, so the find box keeps it, and with it the text being
    // typed (see UpdateControls).
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// ---- TrpTextSearchToolbar

TrpTextSearchToolbar::TrpTextSearchToolbar(TrpCustomSearchPreview& preview, QWidget* parent)
    : QFrame(parent), FPreview(preview) {
    setObjectName(QStringLiteral("TextSearchToolbar"));
    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QStringLiteral("edtFindText"));
    FEdit->setFixedWidth(115);
    // The box gets the focus by a click but is left out of the Tab order.
    FEdit->setFocusPolicy(Qt::ClickFocus);
    FEdit->installEventFilter(this);
    FFirst = MakeButton(this, "btnFirst", TrpFirstSearchOccurrenceIcon());
    FPrior = MakeButton(this, "btnPrior", TrpPriorSearchOccurrenceIcon());
    FNext = MakeButton(this, "btnNext", TrpNextSearchOccurrenceIcon());
    FLast = MakeButton(this, "btnLast", TrpLastSearchOccurrenceIcon());
    FFind = MakePush(this, "btnFind");
    FFind->installEventFilter(this);
    FDone = MakePush(this, "btnDone");
    FDone->setEnabled(false);

    FMenu = new QMenu(this);
    FMenu->setObjectName(QStringLiteral("mnuSearchOptions"));
    // The nullptr stands for the separator. The order is shared with the texts in ApplyTexts and
    // the checks in UpdateControls, which run over the same actions by index; a new entry has to
    // be added in all three places.
    const char* names[] = {"mniShowAll", "mniCaseSensitive", "mniWholeWord", nullptr, "mniFirstPage", "mniCurrentPage"};
    // Counts the entries without the separator, so mniFirstPage is item 3 although it is the fifth
    // in the array.
    int item = 0;
    for (const char* name : names) {
        if (!name) {
            FMenu->addSeparator();
            continue;
        }
        QAction* action = FMenu->addAction(QString());
        action->setObjectName(QLatin1String(name));
        action->setCheckable(true);
        // The number is captured by value, so each action keeps its own. The signal triggered is
        // not emitted by setChecked, so UpdateControls can set the marks without calling
        // MenuClick.
        connect(action, &QAction::triggered, this, [this, item] { FPreview.MenuClick(item); });
        ++item;
    }
    // A right click on the toolbar opens the options menu; the point comes in the toolbar's
    // coordinates and popup wants those of the screen.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { FMenu->popup(mapToGlobal(at)); });

    connect(FFirst, &QToolButton::clicked, this, [this] { FPreview.RunCommand(scFirst); });
    connect(FPrior, &QToolButton::clicked, this, [this] { FPreview.RunCommand(scPrior); });
    connect(FNext, &QToolButton::clicked, this, [this] { FPreview.RunCommand(scNext); });
    connect(FLast, &QToolButton::clicked, this, [this] { FPreview.RunCommand(scLast); });
    // Does the same as Enter in the find box. The error is caught here because an exception must
    // not pass through Qt's event handling; it goes to OnError when one is set.
    connect(FFind, &QPushButton::clicked, this, [this] {
        try {
            FPreview.EditEnter(FEdit->text());
        } catch (const EOndaError& error) {
            if (FPreview.OnError) FPreview.OnError(error.Message());
        }
    });
    connect(FDone, &QPushButton::clicked, this, [this] { FPreview.DoneClick(); });

    FLayout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    FLayout->setContentsMargins(2, 2, 2, 2);
    FLayout->setSpacing(0);
    SetVertical(false);
    // The hooks are set only when all controls exist, since both methods touch every one of them.
    // The two calls after them then bring the new toolbar up to date.
    FPreview.OnControlsChange = [this] { UpdateControls(); };
    FPreview.OnLanguageChange = [this] { ApplyTexts(); };
    ApplyTexts();
    UpdateControls();
}

// The preview outlives the toolbar and its hooks hold this pointer, so they are cleared before the
// toolbar goes.
TrpTextSearchToolbar::~TrpTextSearchToolbar() {
    FPreview.OnControlsChange = nullptr;
    FPreview.OnLanguageChange = nullptr;
}

// Takes the layout apart and builds it again, so it can be called at any time to switch either
// way. Deleting the items taken out does not delete the widgets, which stay children of the
// toolbar and are added anew; the spacings, stretches and inner rows are made afresh.
void TrpTextSearchToolbar::SetVertical(bool vertical) {
    while (FLayout->count() > 0) delete FLayout->takeAt(0);
    if (!vertical) {
        // The find box, 5 pixels, the four buttons, Find, 5 pixels, Done.
        FLayout->setDirection(QBoxLayout::LeftToRight);
        FLayout->addWidget(FEdit);
        FLayout->addSpacing(5);
        for (QWidget* w : {static_cast<QWidget*>(FFirst), static_cast<QWidget*>(FPrior), static_cast<QWidget*>(FNext),
                           static_cast<QWidget*>(FLast), static_cast<QWidget*>(FFind)})
            FLayout->addWidget(w);
        FLayout->addSpacing(5);
        FLayout->addWidget(FDone);
        // The stretch takes the spare width, so the controls stay together on the left.
        FLayout->addStretch();
        FPreview.ArrangeHorizontal();
        return;
    }
    // The find box; the four buttons in a row below it; Find and Done below them.
    FLayout->setDirection(QBoxLayout::TopToBottom);
    FLayout->addWidget(FEdit);
    // Made without a parent; addLayout below hands it to FLayout, which deletes it on the next
    // rearrangement.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(7);
    for (QToolButton* b : {FFirst, FPrior, FNext, FLast}) buttons->addWidget(b);
    buttons->addStretch();
    FLayout->addSpacing(2);
    FLayout->addLayout(buttons);
    auto* pushes = new QHBoxLayout;
    pushes->setSpacing(6);
    pushes->addWidget(FFind);
    pushes->addWidget(FDone);
    pushes->addStretch();
    FLayout->addSpacing(2);
    FLayout->addLayout(pushes);
    FLayout->addStretch();
    FPreview.ArrangeVertical();
}

void TrpTextSearchToolbar::ApplyTexts() {
    FEdit->setToolTip(GetEngineMessage(1052));
    FFirst->setToolTip(GetEngineMessage(1058));
    FPrior->setToolTip(GetEngineMessage(1061));
    FNext->setToolTip(GetEngineMessage(1060));
    FLast->setToolTip(GetEngineMessage(1059));
    FFind->setText(GetEngineMessage(1072));
    FFind->setToolTip(GetEngineMessage(1053));
    // One message number for each menu entry, in the order the constructor added them; separators
    // are skipped and use up no number.
    const int texts[] = {1062, 1063, 1064, 1057, 1056};
    int i = 0;
    for (QAction* action : FMenu->actions())
        if (!action->isSeparator()) action->setText(GetEngineMessage(texts[i++]));
}

// Copies the preview's whole control state to the widgets, so it does not matter which part of it
// changed.
void TrpTextSearchToolbar::UpdateControls() {
    const TrpSearchControls& c = FPreview.Controls();
    // Text being typed is not overwritten: with the focus in the box and "inv" in it, the box
    // keeps "inv" whatever the model holds. An empty box, or one without the focus, takes the
    // model's text.
    if (!FEdit->hasFocus() || FEdit->text().isEmpty()) FEdit->setText(c.EditText);
    // The box and Find need the toolbar's flag besides their own; the four move buttons and Done
    // follow their own flag alone.
    FEdit->setEnabled(c.EditEnabled && c.ToolbarEnabled);
    FFirst->setEnabled(c.FirstEnabled);
    FPrior->setEnabled(c.PriorEnabled);
    FNext->setEnabled(c.NextEnabled);
    FLast->setEnabled(c.LastEnabled);
    FFind->setEnabled(c.FindEnabled && c.ToolbarEnabled);
    FDone->setEnabled(c.DoneEnabled);
    FDone->setText(c.DoneCaption);
    FDone->setToolTip(c.DoneHint);
    // In menu order. The last two are opposites, so exactly one starting page is marked:
    // FromCurrentPage true gives false for mniFirstPage and true for mniCurrentPage.
    const bool checks[] = {c.ShowAll, c.CaseSensitive, c.WholeWord, !c.FromCurrentPage, c.FromCurrentPage};
    int i = 0;
    for (QAction* action : FMenu->actions())
        if (!action->isSeparator()) action->setChecked(checks[i++]);
    if (FPreview.Busy())
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
    setVisible(FPreview.ToolbarVisible());
}

// Sees the events of the find box and the Find button before they do. Returning true uses the
// event up; everything but key presses goes on as usual.
bool TrpTextSearchToolbar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QFrame::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Key_Return is the main key and Key_Enter the one on the keypad.
    if (watched == FEdit && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        // The key is used up here.
        try {
            FPreview.EditEnter(FEdit->text());
        } catch (const EOndaError& error) {
            if (FPreview.OnError) FPreview.OnError(error.Message());
        }
        // Also after an error, so that nothing else acts on the same key.
        return true;
    }
    // From the find box only Escape, Page Up, Page Down, Ctrl+Home and Ctrl+End go on to the
    // preview. Home and End without Ctrl stay with the box, where they move the caret.
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    // Keys the find box has no use for go to the preview (paging, Escape).
    if (watched == FEdit && key->key() != Qt::Key_Escape && key->key() != Qt::Key_PageUp &&
        key->key() != Qt::Key_PageDown && !(ctrl && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End)))
        return QFrame::eventFilter(watched, event);
    // A key the preview does not take gets its normal handling.
    return FPreview.ControlKeyDown(key->key(), ctrl) || QFrame::eventFilter(watched, event);
}

// The cast gives nullptr for another kind of preview and for a null pointer alike. The toolbar
// belongs to parent, or to the caller when parent is null.
QWidget* CreateTextSearchToolbar(TrpSearchPreviewBase* searchPreview, QWidget* parent) {
    auto* preview = dynamic_cast<TrpCustomSearchPreview*>(searchPreview);
    return preview ? new TrpTextSearchToolbar(*preview, parent) : nullptr;
}

// ---- TrpTextSearchSettingsDialog

TrpTextSearchSettingsDialog::TrpTextSearchSettingsDialog() : FDialog(std::make_unique<QDialog>()) {
    QDialog& d = *FDialog;
    d.setObjectName(QStringLiteral("TextSearchSettingsDialog"));
    d.resize(265, 327);
    // The least and greatest heights are both 327, so the user can change only the width, from 235
    // to 436.
    d.setMinimumSize(235, 327);
    d.setMaximumSize(436, 327);
    auto* layout = new QVBoxLayout(&d);
    auto* enabled = new QCheckBox(&d);
    enabled->setObjectName(QStringLiteral("cbxEnabled"));
    layout->addWidget(enabled);
    auto* bevel = new QFrame(&d);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::StyledPanel);
    bevel->setFrameShadow(QFrame::Raised);
    auto* inner = new QVBoxLayout(bevel);
    // The object names are more than labels for lookup: LanguageChanged passes them to
    // TextSearchSettingsCaption to get each button's text.
    for (const char* name : {"cbxShowAll", "cbxCaseSensitive", "cbxWholeWord"}) {
        auto* box = new QCheckBox(bevel);
        box->setObjectName(QLatin1String(name));
        inner->addWidget(box);
    }
    auto* group = new QGroupBox(bevel);
    group->setObjectName(QStringLiteral("rdgStartingPage"));
    auto* groupLayout = new QVBoxLayout(group);
    // Radio buttons with the same parent exclude each other, so Fill needs to check only one of
    // them.
    for (const char* name : {"rdbFirstPage", "rdbCurrentPage"}) {
        auto* radio = new QRadioButton(group);
        radio->setObjectName(QLatin1String(name));
        groupLayout->addWidget(radio);
    }
    inner->addWidget(group);
    auto* toolbar = new QCheckBox(bevel);
    toolbar->setObjectName(QStringLiteral("cbxShowSearchToolbar"));
    inner->addWidget(toolbar);
    auto* label = new QLabel(bevel);
    label->setObjectName(QStringLiteral("lblSearchString"));
    inner->addWidget(label);
    auto* edit = new QLineEdit(bevel);
    edit->setObjectName(QStringLiteral("edtSearchString"));
    label->setBuddy(edit);
    inner->addWidget(edit);
    layout->addWidget(bevel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (const char* name : {"btnOK", "btnCancel"}) {
        auto* button = new QPushButton(&d);
        button->setObjectName(QLatin1String(name));
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    // The model hears of each click at once, and Read leaves this box out. The signal clicked is
    // not emitted by setChecked, so Fill does not set this off.
    QObject::connect(enabled, &QCheckBox::clicked, &d, [this] {
        Model.EnabledClick();
        UpdateEnabled();
    });
    QObject::connect(d.findChild<QPushButton*>(QStringLiteral("btnOK")), &QPushButton::clicked, &d, [this] {
        // Read and Accepted must come before accept(), which emits finished: Closed then tests
        // Accepted and applies what Read has put into the model.
        Read();
        Model.Accepted = true;
        FDialog->accept();
    });
    QObject::connect(d.findChild<QPushButton*>(QStringLiteral("btnCancel")), &QPushButton::clicked, &d, [this] {
        Model.Accepted = false;
        FDialog->reject();
    });
    // Connected to finished so that the window's place is saved however the dialog ends.
    QObject::connect(&d, &QDialog::finished, &d, [this](int result) { Closed(result); });
    LanguageChanged();
}

TrpTextSearchSettingsDialog::~TrpTextSearchSettingsDialog() = default;

void TrpTextSearchSettingsDialog::LanguageChanged() {
    QDialog& d = *FDialog;
    d.setWindowTitle(TextSearchSettingsCaption(QStringLiteral("Form")));
    // Takes in the check boxes, radio buttons and push buttons in one go. The group box and the
    // label are no buttons and are set one by one below.
    for (QAbstractButton* button : d.findChildren<QAbstractButton*>())
        button->setText(TextSearchSettingsCaption(button->objectName()));
    d.findChild<QGroupBox*>(QStringLiteral("rdgStartingPage"))->setTitle(TextSearchSettingsCaption(QStringLiteral("rdgStartingPage")));
    d.findChild<QLabel*>(QStringLiteral("lblSearchString"))->setText(TextSearchSettingsCaption(QStringLiteral("lblSearchString")));
}

void TrpTextSearchSettingsDialog::ReportAssigned() {
    // Hands over the address of the report's own settings, or nullptr when no report is set.
    Model.AssignSettings(Report ? &Report->TextSearchSettings : nullptr);
    // Centred on the screen first, then where the user left it last.
    QDialog& d = *FDialog;
    QRect place(QPoint(0, 0), d.size());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) place.moveCenter(screen->availableGeometry().center());
    std::unique_ptr<TrpIniStorage> storage = CreateIniStorage();
    d.setGeometry(TrpTextSearchSettingsDialogModel::RestorePosition(*storage, place));
    // Comes after AssignSettings, because it shows what the model then holds.
    Fill();
}

void TrpTextSearchSettingsDialog::Fill() {
    QDialog& d = *FDialog;
    d.findChild<QCheckBox*>(QStringLiteral("cbxEnabled"))->setChecked(Model.Enabled);
    d.findChild<QCheckBox*>(QStringLiteral("cbxShowAll"))->setChecked(Model.ShowAll);
    d.findChild<QCheckBox*>(QStringLiteral("cbxCaseSensitive"))->setChecked(Model.CaseSensitive);
    d.findChild<QCheckBox*>(QStringLiteral("cbxWholeWord"))->setChecked(Model.WholeWord);
    d.findChild<QCheckBox*>(QStringLiteral("cbxShowSearchToolbar"))->setChecked(Model.ShowSearchToolbar);
    // Only 1 means the current page; any other value checks the first page. Read writes back 1 or
    // 0.
    d.findChild<QRadioButton*>(Model.StartingPage == 1 ? QStringLiteral("rdbCurrentPage") : QStringLiteral("rdbFirstPage"))
        ->setChecked(true);
    d.findChild<QLineEdit*>(QStringLiteral("edtSearchString"))->setText(Model.SearchString);
    UpdateEnabled();
}

void TrpTextSearchSettingsDialog::UpdateEnabled() {
    QDialog& d = *FDialog;
    const bool on = Model.ControlsEnabled();
    // cbxEnabled and the two push buttons are not in the list, so the search can be switched on
    // again and the dialog closed. Disabling rdgStartingPage disables the radio buttons inside it
    // too.
    for (const char* name : {"cbxShowAll", "cbxCaseSensitive", "cbxWholeWord", "cbxShowSearchToolbar", "rdgStartingPage",
                             "lblSearchString", "edtSearchString"})
        d.findChild<QWidget*>(QLatin1String(name))->setEnabled(on);
}

// The reverse of Fill, except for cbxEnabled. It changes the model only; the settings are applied
// in Closed.
void TrpTextSearchSettingsDialog::Read() {
    QDialog& d = *FDialog;
    Model.ShowAll = d.findChild<QCheckBox*>(QStringLiteral("cbxShowAll"))->isChecked();
    Model.CaseSensitive = d.findChild<QCheckBox*>(QStringLiteral("cbxCaseSensitive"))->isChecked();
    Model.WholeWord = d.findChild<QCheckBox*>(QStringLiteral("cbxWholeWord"))->isChecked();
    Model.ShowSearchToolbar = d.findChild<QCheckBox*>(QStringLiteral("cbxShowSearchToolbar"))->isChecked();
    Model.StartingPage = d.findChild<QRadioButton*>(QStringLiteral("rdbCurrentPage"))->isChecked() ? 1 : 0;
    Model.SearchString = d.findChild<QLineEdit*>(QStringLiteral("edtSearchString"))->text();
}

// The dialog's result is not used: Accepted, set by the two buttons, decides whether the settings
// are applied.
void TrpTextSearchSettingsDialog::Closed(int) {
    try {
        std::unique_ptr<TrpIniStorage> storage = CreateIniStorage();
        TrpTextSearchSettingsDialogModel::SavePosition(*storage, FDialog->geometry());
    } catch (const EOndaError&) {
        // The place is not kept when the storage cannot be written; the settings still are.
    }
    // Stands after the try block, so a failed write of the place does not keep the settings from
    // being applied.
    if (Model.Accepted) Model.Apply();
}

int TrpTextSearchSettingsDialog::ShowModal() {
    // The finished signal is emitted before exec() returns, so Closed has already run when the
    // caller gets rpModalOk.
    return FDialog->exec() == QDialog::Accepted ? rpModalOk : rpModalCancel;
}

void RegisterTextSearchForms() {
    RegisterSearchPreview();
    // The preview window puts the toolbar into its side panel, the controls stacked.
    RegisterSearchToolbarView([](TrpSearchPreviewBase& search, QWidget* parent) -> QWidget* {
        // CreateTextSearchToolbar returns a plain QWidget, so it is cast back to reach
        // SetVertical. For a preview of another kind the nullptr is passed on.
        auto* toolbar = dynamic_cast<TrpTextSearchToolbar*>(CreateTextSearchToolbar(&search, parent));
        if (toolbar) toolbar->SetVertical(true);
        return toolbar;
    });
    RegisterFormClass(TrpFormKind::TextSearchSettingsDialog, [] { return std::make_unique<TrpTextSearchSettingsDialog>(); });
}
