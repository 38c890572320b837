/*
 * Puts two modal dialogs on the screen: one takes a template name from a list or from typing, the
 * other asks whether to ignore an unreadable item. The constructors build the widgets and give
 * them object names; later methods find them again by those names, so both sides must agree.
 * ShowModal refills the widgets from Model before each run and turns the code passed to
 * QDialog::done into its answer. In the name dialog the handlers keep Model.TemplateName and the
 * edit in step, so the caller reads the result from the model.
 */
#include "TemplateDialogs.h"

#include "IniStorage.h"
#include "OndaError.h"
#include "UIServices.h"
#include "WidgetNames.h"

#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The place is written under this section when the dialog finishes and read from it in Activate,
// so both must use the same one.
const QString TemplateDialogSection = QStringLiteral("TemplateDialog");

// Callers use the result directly, and findChild gives nullptr when name or type does not match. A
// control renamed or changed in type in a constructor must be changed in its lookups too.
template <class T> T* TemplateControl(const QDialog& dialog, const char* name) {
    return dialog.findChild<T*>(QLatin1String(name));
}

// The arrow keys in the name's edit move through the list, as in the list itself.
class TListKeys : public QObject {
public:
    // The parent is the edit, so the filter is deleted with it; the list is only pointed to.
    TListKeys(QListWidget* list, QObject* parent) : QObject(parent), FList(list) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Down && key != Qt::Key_Up) return QObject::eventFilter(watched, event);
        // With no rows the upper bound below would be -1, less than the lower one, which
        // std::clamp does not allow. The key is still used up.
        if (FList->count() == 0) return true;
        // With no current row currentRow() is -1: Down gives 0, and Up gives -2, clamped to 0. In
        // a list of three, Down on row 2 gives 3, clamped back to 2.
        const int row = FList->currentRow() + (key == Qt::Key_Down ? 1 : -1);
        // Making a row current this way also selects it, which fires itemSelectionChanged, and
        // that handler copies the name into the edit.
        FList->setCurrentRow(std::clamp(row, 0, FList->count() - 1));
        return true;
    }

private:
    QListWidget* FList;
};

// The dialog's place: centred on the screen.
QRect CentredPlace(const QSize& size) {
    // Without a primary screen the rectangle stays at the origin.
    QRect place(QPoint(0, 0), size);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        place.moveCenter(screen->availableGeometry().center());
    return place;
}

} // namespace

// ---- The template dialog

TrpTemplateDialog::TrpTemplateDialog() : FDialog(std::make_unique<QDialog>()) {
    QDialog* d = FDialog.get();
    d->setObjectName(QStringLiteral("TrpTemplateDialog"));
    d->resize(419, 265);
    auto* layout = new QVBoxLayout(d);
    // A header view standing alone over a model without rows serves as the list's caption. The
    // model is a child of the header and goes with it.
    auto* header = Named(new QHeaderView(Qt::Horizontal), "hdrList");
    auto* sections = new QStandardItemModel(0, 1, header);
    header->setModel(sections);
    // The one section, "Name", 124 wide; the user may widen it.
    header->resizeSection(0, 124);
    header->setSectionsClickable(false);
    // One line of text high: a header over no rows would ask for more.
    header->setFixedHeight(header->fontMetrics().height() + 8);
    layout->addWidget(header);
    auto* list = Named(new QListWidget, "lbxTemplates");
    layout->addWidget(list, 1);
    auto* nameRow = new QHBoxLayout;
    auto* label = Named(new QLabel, "lblTemplateName");
    nameRow->addWidget(label);
    auto* edit = Named(new QLineEdit, "edtTemplateName");
    label->setBuddy(edit);
    edit->installEventFilter(new TListKeys(list, edit));
    nameRow->addWidget(edit, 1);
    layout->addLayout(nameRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = Named(new QPushButton, "btnOK");
    // Enter in the edit presses this button.
    ok->setDefault(true);
    auto* cancel = Named(new QPushButton, "btnCancel");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Tab starts at the edit, although the list stands above it in the layout.
    QWidget::setTabOrder(edit, list);
    QWidget::setTabOrder(list, ok);
    QWidget::setTabOrder(ok, cancel);

    // A click, or the arrow keys, copy the entry into the edit; a double click opens it. Only a
    // choice does: the list taking the focus makes its first entry current without choosing it,
    // and the name typed in the edit stays.
    QObject::connect(list, &QListWidget::itemSelectionChanged, edit, [this, list, edit] {
        const int row = list->currentRow();
        if (row < 0 || !list->item(row)->isSelected()) return;
        Model.Select(row);
        edit->setText(Model.TemplateName);
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, ok, [this, list, edit, ok] {
        // The model turns the row into a name, and the edit must hold it before the click, because
        // the OK handler reads the name back from the edit.
        Model.Select(list->currentRow());
        edit->setText(Model.TemplateName);
        ok->click();
    });
    QObject::connect(ok, &QPushButton::clicked, d, [this, d, edit] {
        const QString before = Model.TemplateName;
        // CanClose takes no argument, so the typed text has to be in the model before it is asked.
        // When it refuses, the former name is put back and the dialog stays open with the typed
        // text still in the edit.
        Model.TemplateName = edit->text();
        if (Model.CanClose())
            d->done(rpModalOk);
        else
            Model.TemplateName = before;
    });
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    // Any answer but Yes counts as a refusal. The title is read when the question is asked, so it
    // follows the current language.
    Model.ConfirmReplace = [d](const QString& question) {
        return UIServices().MessageBox(TMsgKind::Warning, d->windowTitle(), question, TMsgButtons::YesNo) ==
               TMsgResult::Yes;
    };
    Model.ShowMessage = [d](const QString& message) {
        UIServices().MessageBox(TMsgKind::Information, d->windowTitle(), message, TMsgButtons::Ok);
    };
    // QDialog emits finished for OK, for Cancel and for a closed window, so the place is kept in
    // each case.
    QObject::connect(d, &QDialog::finished, d, [d] {
        try {
            WriteFormPlace(*CreateIniStorage(), TemplateDialogSection, d->geometry());
        } catch (const EOndaError&) {
            // The place is not kept when the storage cannot be written.
        }
    });
}

// Defined here because the header only declares QDialog, and unique_ptr needs the complete type to
// delete it.
TrpTemplateDialog::~TrpTemplateDialog() = default;

void TrpTemplateDialog::LanguageChanged() {
    QDialog& d = *FDialog;
    d.setWindowTitle(Model.Caption());
    TemplateControl<QPushButton>(d, "btnOK")->setText(Model.OkText());
    TemplateControl<QPushButton>(d, "btnCancel")->setText(TrpTemplateDialogModel::CancelText());
    TemplateControl<QLabel>(d, "lblTemplateName")->setText(TrpTemplateDialogModel::NameText());
    TemplateControl<QHeaderView>(d, "hdrList")
        ->model()
        ->setHeaderData(0, Qt::Horizontal, TrpTemplateDialogModel::NameText());
}

// Model.Activate comes first, since the list is filled from its TemplateNames. An EOndaError
// thrown by a step here is caught in ShowModal.
void TrpTemplateDialog::Activate() {
    QDialog& d = *FDialog;
    Model.Activate();
    auto* list = TemplateControl<QListWidget>(d, "lbxTemplates");
    // Filling the list would otherwise fire the selection handler, which writes to
    // Model.TemplateName while it is still needed below.
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItems(Model.TemplateNames);
    // A name that is not in the list gives -1, which leaves no row current; the edit shows the
    // name all the same.
    list->setCurrentRow(int(Model.TemplateNames.indexOf(Model.TemplateName)));
    auto* edit = TemplateControl<QLineEdit>(d, "edtTemplateName");
    edit->setText(Model.TemplateName);
    // With the whole name selected and the focus in the edit, the first key typed replaces it.
    edit->selectAll();
    LanguageChanged();
    std::unique_ptr<TrpIniStorage> storage = CreateIniStorage();
    d.setGeometry(ReadFormPlace(*storage, TemplateDialogSection, CentredPlace(d.size())));
    edit->setFocus();
}

int TrpTemplateDialog::ShowModal() {
    // Taken before the dialog runs, because a choice in the list changes Model.TemplateName at
    // once and not only on OK.
    const QString given = Model.TemplateName;
    try {
        Activate();
    } catch (const EOndaError& e) {
        UIServices().MessageBox(TMsgKind::Error, Model.Caption(), e.Message(), TMsgButtons::Ok);
        return rpModalCancel;
    }
    if (FDialog->exec() == rpModalOk) return rpModalOk;
    // Cancelled: the name chosen in the list meanwhile is forgotten.
    Model.TemplateName = given;
    return rpModalCancel;
}

// ---- The template error dialog

TrpTemplateErrorDialog::TrpTemplateErrorDialog() : FDialog(std::make_unique<QDialog>()) {
    QDialog* d = FDialog.get();
    d->setObjectName(QStringLiteral("TrpTemplateErrorDialog"));
    d->resize(307, 121);
    auto* layout = new QVBoxLayout(d);
    auto* bevel = Named(new QFrame, "bvlMessage");
    bevel->setFrameShape(QFrame::StyledPanel);
    auto* inside = new QVBoxLayout(bevel);
    auto* message = Named(new QLabel, "lblMessage");
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    inside->addWidget(message);
    layout->addWidget(bevel, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ignore = Named(new QPushButton, "btnIgnore");
    ignore->setDefault(true);
    auto* cancel = Named(new QPushButton, "btnCancel");
    auto* ignoreAll = Named(new QPushButton, "btnIgnoreAll");
    buttons->addWidget(ignore);
    buttons->addWidget(cancel);
    buttons->addWidget(ignoreAll);
    layout->addLayout(buttons);
    // Each button ends the dialog with its own code, which exec() hands to ShowModal.
    QObject::connect(ignore, &QPushButton::clicked, d, [d] { d->done(rpModalIgnore); });
    QObject::connect(ignoreAll, &QPushButton::clicked, d, [d] { d->done(rpModalIgnoreAll); });
    QObject::connect(cancel, &QPushButton::clicked, d, [d] { d->done(rpModalCancel); });
    // The texts are set here because Refresh sets only the message and the buttons' states.
    LanguageChanged();
}

TrpTemplateErrorDialog::~TrpTemplateErrorDialog() = default;

void TrpTemplateErrorDialog::LanguageChanged() {
    QDialog& d = *FDialog;
    d.setWindowTitle(TrpTemplateErrorDialogModel::Caption());
    TemplateControl<QPushButton>(d, "btnIgnore")->setText(TrpTemplateErrorDialogModel::IgnoreText());
    TemplateControl<QPushButton>(d, "btnCancel")->setText(TrpTemplateErrorDialogModel::CancelText());
    TemplateControl<QPushButton>(d, "btnIgnoreAll")->setText(TrpTemplateErrorDialogModel::IgnoreAllText());
}

// Must run before each showing: the dialog is built once, while the message and CanIgnore belong
// to the error at hand.
void TrpTemplateErrorDialog::Refresh() {
    QDialog& d = *FDialog;
    TemplateControl<QLabel>(d, "lblMessage")->setText(Model.Message);
    auto* ignore = TemplateControl<QPushButton>(d, "btnIgnore");
    auto* cancel = TemplateControl<QPushButton>(d, "btnCancel");
    ignore->setEnabled(Model.CanIgnore);
    TemplateControl<QPushButton>(d, "btnIgnoreAll")->setEnabled(Model.CanIgnore);
    // With nothing to ignore, Enter cancels.
    ignore->setDefault(Model.CanIgnore);
    // Exactly one of the two is the default button, and the same one gets the focus.
    cancel->setDefault(!Model.CanIgnore);
    (Model.CanIgnore ? ignore : cancel)->setFocus();
    // The size must be settled before the centring, since CentredPlace works from it and a long
    // message makes the dialog taller.
    d.adjustSize();
    d.setGeometry(CentredPlace(d.size()));
}

int TrpTemplateErrorDialog::ShowModal() {
    Refresh();
    const int result = FDialog->exec();
    // Closing the window makes exec() return QDialog's own Rejected code, so whatever is not one
    // of the two ignore answers becomes rpModalCancel.
    return result == rpModalIgnore || result == rpModalIgnoreAll ? result : rpModalCancel;
}

// Registers factories, not dialogs: each call of one builds a new dialog for the caller to own.
void RegisterTemplateForms() {
    RegisterFormClass(TrpFormKind::TemplateDialog, [] { return std::make_unique<TrpTemplateDialog>(); });
    RegisterFormClass(TrpFormKind::TemplateErrorDialog,
                      [] { return std::make_unique<TrpTemplateErrorDialog>(); });
}
