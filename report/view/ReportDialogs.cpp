/*
 * Builds the report engine's print, cancel and no-data dialogs widget by widget, and registers
 * them with the other forms as factories. Widgets are created without texts and under fixed object
 * names; the Apply...Texts helpers find them by those names, so one routine serves both
 * construction and a later change of language. The print dialog is built anew for each ShowModal:
 * the model fills the controls, their signals keep the two in step, and OK copies the controls
 * back before the model accepts or refuses. The cancel and no-data forms own one dialog for their
 * whole life.
 */
#include "ReportDialogs.h"
#include "TextSearchViews.h"

#include "AutoSearchDialog.h"
#include "PrintPreview.h"
#include "TemplateDialogs.h"
#include "WidgetNames.h"

#include "EngineTexts.h"
#include "MetaBitmap.h"
#include "Printer.h"
#include "Publisher.h"
#include "UIServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A widget's engine text, with ":" after it where the widget labels a field.
struct TWidgetText {
    // Must equal the object name the widget was created under; ApplyTexts passes over a name it
    // does not find, so a misspelling only shows as a missing text.
    const char* Name;
    // The number handed to GetEngineMessage.
    int Text;
    bool Colon = false;
};

// Sets the texts of the widgets of a form (group titles, labels, buttons) in the current
// language.
void ApplyTexts(QWidget& form, int caption, std::initializer_list<TWidgetText> texts) {
    form.setWindowTitle(GetEngineMessage(caption));
    for (const TWidgetText& entry : texts) {
        QWidget* widget = form.findChild<QWidget*>(QLatin1String(entry.Name));
        if (!widget) continue;
        // For example, {"lblPrinterName", 1010, true} gives message 1010 followed by ":", while
        // {"rdbAll", 3} gives message 3 as it is.
        const QString text = GetEngineMessage(entry.Text) + (entry.Colon ? QStringLiteral(":") : QString());
        // Radio buttons, check boxes and push buttons all arrive through QAbstractButton. A widget
        // of another class, such as a line edit, would be found but left unchanged.
        if (auto* box = qobject_cast<QGroupBox*>(widget)) box->setTitle(text);
        else if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(text);
        else if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setText(text);
    }
}

void ApplyPrintDialogTexts(QDialog& dialog) {
    ApplyTexts(dialog, 22,
               {{"bvlPrinter", 25}, {"lblPrinterName", 1010, true}, {"btnPrinterProperties", 1013},
                {"lblNoPrintersInstalled", 8}, {"bvlPageRange", 19}, {"rdbAll", 3}, {"rdbCurrentPage", 9},
                {"rdbPages", 20}, {"lblPageRangeDescription", 11}, {"bvlCopies", 7}, {"lblNumberOfCopies", 1014, true},
                {"cbxCollate", 1015}, {"lblPrintWhat", 1016}, {"cbxPrintToFile", 26}, {"lblPrintToFileType", 1011, true},
                {"lblPrintToFileWhere", 1012, true}, {"btnOK", 17}, {"btnCancel", 5},
                {"cbxBackgroundPrinting", 1073}});
    // Items 0, 1 and 2 take messages 1017, 1018 and 1019. Only the texts are replaced, so the
    // selected index survives a change of language.
    if (auto* printWhat = dialog.findChild<QComboBox*>(QStringLiteral("cbxPrintWhat")))
        for (int i = 0; i < printWhat->count() && i < 3; ++i) printWhat->setItemText(i, GetEngineMessage(1017 + i));
}

void ApplyCancelDialogTexts(QDialog& dialog) {
    // The text has to be set first, because the width below is measured from it: a text 40 pixels
    // wide gives a button of 70.
    ApplyTexts(dialog, 24, {{"btnCancel", 5}});
    // The button as wide as its text and a margin; the layout keeps it centred.
    if (auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("btnCancel")))
        cancel->setFixedWidth(cancel->fontMetrics().horizontalAdvance(cancel->text()) + 30);
}

void ApplyNoDataDialogTexts(QDialog& dialog) {
    ApplyTexts(dialog, 1034, {{"memMessage", 1035}, {"btnOK", 17}});
}

} // namespace

// ---- Print dialog

std::unique_ptr<QDialog> TrpPrintDialog::CreateDialog() {
    // The model is loaded before the first widget exists, since the widgets below take their
    // starting values from it. Printer and PageRequest are dereferenced here, so both must be set
    // before the dialog is created.
    FModel.Load(*Printer, *PageRequest, RequestedPage);
    FModel.LoadFileOutput(*this);
    FModel.LoadBackgroundPrinting(*this);
    // Gives the model a way to ask the user without knowing about widgets; only an explicit Yes
    // counts as consent to replace the file.
    FModel.ConfirmReplace = [](const QString& fileName) {
        QApplication::beep();
        return UIServices().MessageBox(TMsgKind::Warning, QString(),
                                       ReplaceQuestion(fileName, 1),
                                       TMsgButtons::YesNo) == TMsgResult::Yes;
    };
    // The widgets below are made without a parent. Adding them to a layout that belongs to the
    // dialog hands them over to it, and they are deleted with it.
    auto dialog = std::make_unique<QDialog>();
    QDialog* d = dialog.get();
    d->setObjectName(QStringLiteral("TrpPrintDialog"));
    auto* layout = new QVBoxLayout(d);

    auto* printerBox = Named(new QGroupBox, "bvlPrinter");
    auto* printerRow = new QHBoxLayout(printerBox);
    auto* printerLabel = Named(new QLabel, "lblPrinterName");
    printerRow->addWidget(printerLabel);
    auto* printers = Named(new QComboBox, "cbxPrinters");
    printerLabel->setBuddy(printers); // "&Name:" underlines its key
    // Each printer with the picture of its type: of this machine or of the network.
    const QIcon localIcon(QPixmap::fromImage(CreateIconBitmap<TrpLocalPrinterIcon>()));
    const QIcon networkIcon(QPixmap::fromImage(CreateIconBitmap<TrpNetworkPrinterIcon>()));
    const TrpPrinterList* printerList = Printer->GetPrinterSetup().Printers();
    for (qsizetype i = 0; i < FModel.PrinterNames.size(); ++i) {
        const QString& name = FModel.PrinterNames[i];
        // The PDF printer is not looked up, and a name without an entry gives nullptr; both get
        // the local picture. Only an entry that says it is not local gets the network one.
        const TrpPrinterInfo* entry =
            printerList && i != FModel.PdfPrinter ? printerList->Find(name) : nullptr;
        printers->addItem(entry && !entry->IsLocal ? networkIcon : localIcon, name);
    }
    // Runs before the change handler is connected, so filling the list does not count as the user
    // choosing a printer. If no item has this name, the combo box stays on its first item.
    printers->setCurrentText(FModel.PrinterName);
    printerRow->addWidget(printers, 1);
    auto* properties = Named(new QPushButton, "btnPrinterProperties");
    printerRow->addWidget(properties);
    auto* noPrinters = Named(new QLabel, "lblNoPrintersInstalled");
    printerRow->addWidget(noPrinters);
    const bool havePrinters = !FModel.PrinterNames.isEmpty();
    // Either the list with its properties button is shown or the label that says no printer is
    // installed, never both.
    printers->setVisible(havePrinters);
    properties->setVisible(havePrinters);
    noPrinters->setVisible(!havePrinters);
    layout->addWidget(printerBox);

    auto* middle = new QHBoxLayout;
    auto* rangeBox = Named(new QGroupBox, "bvlPageRange");
    auto* range = new QGridLayout(rangeBox);
    auto* all = Named(new QRadioButton, "rdbAll");
    auto* current = Named(new QRadioButton, "rdbCurrentPage");
    auto* pages = Named(new QRadioButton, "rdbPages");
    auto* pageText = Named(new QLineEdit(FModel.PageText), "edtPageRange");
    auto* description = Named(new QLabel, "lblPageRangeDescription");
    description->setWordWrap(true);
    (FModel.PageChoice == TrpPrintDialogModel::pcPages     ? pages
     : FModel.PageChoice == TrpPrintDialogModel::pcCurrentPage ? current
                                                                : all)
        ->setChecked(true);
    // Radio buttons exclude each other among siblings; placing all three in this grid gives them
    // the same parent and so makes them one group.
    range->addWidget(all, 0, 0, 1, 2);
    range->addWidget(current, 1, 0, 1, 2);
    range->addWidget(pages, 2, 0);
    range->addWidget(pageText, 2, 1);
    range->addWidget(description, 3, 0, 1, 2);
    middle->addWidget(rangeBox, 1);

    auto* copiesBox = Named(new QGroupBox, "bvlCopies");
    auto* copiesGrid = new QGridLayout(copiesBox);
    auto* copiesLabel = Named(new QLabel, "lblNumberOfCopies");
    copiesGrid->addWidget(copiesLabel, 0, 0);
    auto* copies = Named(new QSpinBox, "edtCopies");
    copiesLabel->setBuddy(copies);
    // The range must come before the value: a new spin box ends at 99 and would cut a larger
    // number of copies down to that.
    copies->setRange(1, TrpPrinterSetup::MaxCopies);
    copies->setValue(FModel.Copies);
    copiesGrid->addWidget(copies, 0, 1);
    auto* collate = Named(new QCheckBox, "cbxCollate");
    collate->setChecked(FModel.Collate);
    copiesGrid->addWidget(collate, 1, 0, 1, 2);
    auto* collateImage = Named(new QLabel, "imgCollate");
    const QPixmap collatedPicture = QPixmap::fromImage(CreateIconBitmap<TrpCollationBitmap>());
    const QPixmap uncollatedPicture = QPixmap::fromImage(CreateIconBitmap<TrpNonCollationBitmap>());
    // Captures the label, the check box and both pictures by value, because the connection
    // outlives this function's local variables.
    const auto showCollateImage = [=] { collateImage->setPixmap(collate->isChecked() ? collatedPicture : uncollatedPicture); };
    // The check box got its state before the connection below existed, so the first picture has to
    // be set by hand.
    showCollateImage();
    QObject::connect(collate, &QCheckBox::toggled, collateImage, showCollateImage);
    copiesGrid->addWidget(collateImage, 2, 0, 1, 2);
    middle->addWidget(copiesBox);
    layout->addLayout(middle);

    auto* whatRow = new QHBoxLayout;
    auto* printWhatLabel = Named(new QLabel, "lblPrintWhat");
    whatRow->addWidget(printWhatLabel);
    auto* printWhat = Named(new QComboBox, "cbxPrintWhat");
    printWhatLabel->setBuddy(printWhat);
    // Three empty places that ApplyPrintDialogTexts fills. The index is converted to and from
    // TrpPageRangeType, so the order of the items must follow that enumeration's values.
    printWhat->addItems({QString(), QString(), QString()});
    printWhat->setCurrentIndex(int(FModel.PrintWhat));
    whatRow->addWidget(printWhat);
    whatRow->addStretch(1);
    layout->addLayout(whatRow);

    // Output to a file instead of the printer.
    auto* filePanel = Named(new QWidget, "pnlPrintToFile");
    auto* fileBox = Named(new QGroupBox, "bvlPrintToFile");
    (new QVBoxLayout(filePanel))->addWidget(fileBox);
    // The outer panel exists to show or hide the whole group at once; without margins it lines up
    // with the other groups.
    filePanel->layout()->setContentsMargins(0, 0, 0, 0);
    auto* fileGrid = new QGridLayout(fileBox);
    auto* toFile = Named(new QCheckBox, "cbxPrintToFile");
    toFile->setChecked(FModel.PrintToFile);
    fileGrid->addWidget(toFile, 0, 0, 1, 3);
    auto* typeLabel = Named(new QLabel, "lblPrintToFileType");
    fileGrid->addWidget(typeLabel, 1, 0);
    auto* fileTypes = Named(new QComboBox, "cbxPrintToFileTypes");
    typeLabel->setBuddy(fileTypes);
    fileTypes->addItems(FModel.FileTypeDescriptions);
    fileTypes->setCurrentIndex(FModel.FileType);
    fileGrid->addWidget(fileTypes, 1, 1, 1, 2);
    auto* whereLabel = Named(new QLabel, "lblPrintToFileWhere");
    fileGrid->addWidget(whereLabel, 2, 0);
    auto* fileName = Named(new QLineEdit(FModel.FileName), "edtPrintToFileName");
    whereLabel->setBuddy(fileName);
    fileGrid->addWidget(fileName, 2, 1);
    auto* browse = Named(new QPushButton(QStringLiteral("...")), "spbPrintToFile");
    fileGrid->addWidget(browse, 2, 2);
    fileGrid->setColumnStretch(1, 1);
    filePanel->setVisible(FModel.ShowPrintToFile);
    layout->addWidget(filePanel);
    // Type, name and browse button can be used only while the output goes to a file. The check box
    // itself is not touched here, because the printer choice decides whether it is enabled.
    const auto updatePrintToFile = [=] {
        for (QWidget* w : std::initializer_list<QWidget*>{fileTypes, fileName, browse}) w->setEnabled(toFile->isChecked());
    };
    updatePrintToFile();
    QObject::connect(toFile, &QCheckBox::toggled, d, updatePrintToFile);
    // Also runs when showPrinterChoice changes the index, not just when the user does. The index
    // is stored before the model is asked for the name, and the answer replaces what the edit
    // holds.
    QObject::connect(fileTypes, &QComboBox::currentIndexChanged, d, [this, fileName](int index) {
        FModel.FileType = index;
        fileName->setText(FModel.FileNameForType(*this));
    });
    QObject::connect(browse, &QPushButton::clicked, d, [this, fileName] {
        // The index is -1 when no type is selected, and would then not be valid for FileTypeNames.
        if (FModel.FileType < 0) return;
        const TrpDeviceClassInfo info = rpGetDeviceClassInfo(FModel.FileTypeNames[FModel.FileType]);
        TFileRequest request;
        request.Filter = info.Filter;
        request.DefaultExt = info.DefaultExtension;
        request.FileName = fileName->text();
        // When the file dialog is cancelled, the name in the edit stays as it was.
        if (UIServices().SaveFileDialog(request)) fileName->setText(request.FileName);
    });

    // The PDF printer prints to its file: choosing it checks the file output, which stays
    // checked while it is the printer; another printer prints on paper again.
    const auto showPrinterChoice = [=, this] {
        const bool pdf = FModel.PdfPrinterChosen();
        properties->setEnabled(!pdf);
        toFile->setEnabled(!pdf);
        // Setting the state from code works on a disabled check box too, and so can show the
        // forced file output of the PDF printer.
        toFile->setChecked(FModel.PrintToFile);
        // A changed index triggers the handler above, which rewrites the file name; the next line
        // therefore comes after it and fills the edit only if it is still empty.
        if (fileTypes->currentIndex() != FModel.FileType) fileTypes->setCurrentIndex(FModel.FileType);
        if (pdf && fileName->text().isEmpty()) fileName->setText(FModel.FileName);
        // Called directly because toggled is not emitted when the check box already had this
        // state.
        updatePrintToFile();
    };
    showPrinterChoice();
    QObject::connect(printers, &QComboBox::currentTextChanged, d, [=, this](const QString& name) {
        // The user's current check mark and file name go into the model first, since
        // showPrinterChoice copies the model back to the controls and would otherwise bring back
        // older values. The file type needs no such step: its own handler stores it at each
        // change.
        FModel.PrintToFile = toFile->isChecked();
        FModel.FileName = fileName->text();
        FModel.ChoosePrinter(name);
        showPrinterChoice();
    });

    auto* background = Named(new QCheckBox, "cbxBackgroundPrinting");
    background->setChecked(FModel.BackgroundPrinting);
    // The check box keeps the model's value even when hidden, so OK writes that same value back.
    background->setVisible(FModel.ShowBackgroundPrinting);
    layout->addWidget(background);

    auto* buttons = new QDialogButtonBox;
    auto* ok = Named(buttons->addButton(QString(), QDialogButtonBox::AcceptRole), "btnOK");
    ok->setDefault(true);
    Named(buttons->addButton(QString(), QDialogButtonBox::RejectRole), "btnCancel");
    layout->addWidget(buttons);

    // textEdited reports only typing by the user, not clear() or setText(), so the handler below
    // can empty the edit without selecting this button again.
    QObject::connect(pageText, &QLineEdit::textEdited, pages, [pages] { pages->setChecked(true); });
    // clicked is used rather than toggled: typing a range selects "pages" and switches the other
    // button off, and toggled would then clear the text just typed.
    for (QRadioButton* other : {all, current})
        QObject::connect(other, &QRadioButton::clicked, pageText, [pageText] { pageText->clear(); });
    QObject::connect(properties, &QPushButton::clicked, d, [this, printers] {
        // The properties dialog works on the printer setup, so the printer picked in the list has
        // to be set there first, without waiting for OK.
        Printer->GetPrinterSetup().SetPrinterName(printers->currentText());
        if (Printer->ExecutePropertiesDialog()) PrinterChanged = true;
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    // The button's own click is handled instead of the button box's accepted signal, so nothing
    // closes the dialog until the model has agreed.
    QObject::connect(ok, &QPushButton::clicked, d, [=, this] {
        FModel.PrinterName = printers->currentText();
        FModel.PageChoice = pages->isChecked()     ? TrpPrintDialogModel::pcPages
                            : current->isChecked() ? TrpPrintDialogModel::pcCurrentPage
                                                   : TrpPrintDialogModel::pcAll;
        FModel.PageText = pageText->text();
        FModel.PrintWhat = TrpPageRangeType(printWhat->currentIndex());
        FModel.Copies = copies->value();
        FModel.Collate = collate->isChecked();
        FModel.PrintToFile = toFile->isChecked();
        FModel.FileType = fileTypes->currentIndex();
        FModel.FileName = fileName->text();
        FModel.BackgroundPrinting = background->isChecked();
        // Zero means accepted. Another value is the number of the message to show, except
        // RefusedByUser, where the user has already answered and needs no further message.
        if (const int refusal = FModel.Accept(*this)) {
            if (refusal != TrpPrintDialogModel::RefusedByUser)
                UIServices().MessageBox(TMsgKind::Warning, GetEngineMessage(22), GetEngineMessage(refusal), TMsgButtons::Ok);
            return;
        }
        d->done(rpModalOk);
    });
    ApplyPrintDialogTexts(*d);
    // The caller owns the dialog; this QPointer only watches it and turns null when it is
    // destroyed. The connections capture this, so the TrpPrintDialog must outlive the dialog it
    // returns.
    FDialog = d;
    return dialog;
}

void TrpPrintDialog::LanguageChanged() {
    // No dialog is open, so there is nothing to translate; the next CreateDialog sets the texts in
    // the language of that time.
    if (!FDialog) return;
    ApplyPrintDialogTexts(*FDialog);
    // The PDF printer's name is a text of the language too.
    auto* printers = FDialog->findChild<QComboBox*>(QStringLiteral("cbxPrinters"));
    if (!printers || FModel.PdfPrinter < 0 || FModel.PdfPrinter >= printers->count()) return;
    // Asked before the entry is renamed, while PrinterName and the list still hold the same old
    // text.
    const bool chosen = FModel.PdfPrinterChosen();
    FModel.PrinterNames[FModel.PdfPrinter] = TrpPrintDialogModel::PdfPrinterName();
    if (chosen) FModel.PrinterName = FModel.PrinterNames[FModel.PdfPrinter];
    // Renaming the selected item makes the combo box report a changed text, which would run the
    // printer handler as if the user had chosen another printer.
    const QSignalBlocker quiet(printers);
    printers->setItemText(FModel.PdfPrinter, FModel.PrinterNames[FModel.PdfPrinter]);
}

// The dialog lives only for this call. Closing it in some other way than OK, Escape included,
// counts as cancel.
int TrpPrintDialog::ShowModal() {
    const std::unique_ptr<QDialog> dialog = CreateDialog();
    return dialog->exec() == rpModalOk ? rpModalOk : rpModalCancel;
}

// ---- Cancel dialog

TrpCancelDialogForm::TrpCancelDialogForm() : FDialog(std::make_unique<QDialog>()) {
    QDialog* d = FDialog.get();
    d->setObjectName(QStringLiteral("TrpCancelDialog"));
    d->setCursor(Qt::WaitCursor);
    auto* layout = new QVBoxLayout(d);
    auto* message = Named(new QLabel, "memMessage");
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setMinimumSize(187, 75);
    layout->addWidget(message);
    auto* cancel = Named(new QPushButton, "btnCancel");
    // Only the starting state; ShowModalAndStart reads AllowCancel again, because it may be set
    // after construction.
    cancel->setEnabled(AllowCancel);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    ApplyCancelDialogTexts(*d);
    // Copies each new status text of the model into the label, which lives as long as FDialog.
    OnStatusTextChanged = [this, message] { message->setText(StatusText()); };
    // The cancellation is passed on first and the dialog closes last.
    QObject::connect(cancel, &QPushButton::clicked, d, [this] {
        Cancel();
        DoCancel();
        Close();
    });
}

TrpCancelDialogForm::~TrpCancelDialogForm() = default;

void TrpCancelDialogForm::LanguageChanged() {
    ApplyCancelDialogTexts(*FDialog);
}

void TrpCancelDialogForm::ShowModalAndStart(std::function<void()> start) {
    if (QPushButton* cancel = FDialog->findChild<QPushButton*>(QStringLiteral("btnCancel")))
        cancel->setEnabled(AllowCancel);
    // exec() blocks, so the work is queued beforehand and starts from the dialog's event loop
    // about 10 ms later, when the dialog can already be shown. With the dialog as context, the
    // timer does not fire once the dialog is destroyed.
    QTimer::singleShot(10, FDialog.get(), [start = std::move(start)] { start(); });
    // Returns when the dialog is closed, not when start has finished; the end of the work does not
    // close it here, so Close has to be called for that.
    FDialog->exec();
}

void TrpCancelDialogForm::Show() {
    FDialog->show();
}

void TrpCancelDialogForm::Close() {
    // Under exec() the dialog is modal and visible, and done() ends its loop so that
    // ShowModalAndStart returns. After Show() there is no such loop, and a plain close is enough.
    if (FDialog->isModal() && FDialog->isVisible()) FDialog->done(rpModalOk);
    else FDialog->close();
}

// ---- Registration

// ---- No-data dialog

TrpNoDataDialog::TrpNoDataDialog() : FDialog(std::make_unique<QDialog>()) {
    QDialog* d = FDialog.get();
    d->setObjectName(QStringLiteral("TrpNoDataDialog"));
    auto* layout = new QVBoxLayout(d);
    auto* message = Named(new QLabel, "memMessage");
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setMinimumSize(187, 41);
    layout->addWidget(message);
    auto* ok = Named(new QPushButton, "btnOK");
    ok->setDefault(true);
    // Together with the default flag, this lets Enter close the dialog through the button.
    ok->setAutoDefault(true);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    ApplyNoDataDialogTexts(*d);
    QObject::connect(ok, &QPushButton::clicked, d, [d] { d->done(rpModalOk); });
}

TrpNoDataDialog::~TrpNoDataDialog() = default;

void TrpNoDataDialog::LanguageChanged() {
    ApplyNoDataDialogTexts(*FDialog);
}

int TrpNoDataDialog::ShowModal() {
    // Escape closes it as OK does: it only informs.
    return FDialog->exec() == QDialog::Rejected ? rpModalOk : FDialog->result();
}

// Registers factories rather than objects, so nothing is built here and each call of a factory
// gives a new form. The text search and template forms are added by their own functions.
void RegisterReportForms() {
    RegisterFormClass(TrpFormKind::PrintDialog, [] { return std::make_unique<TrpPrintDialog>(); });
    RegisterFormClass(TrpFormKind::CancelDialog, [] { return std::make_unique<TrpCancelDialogForm>(); });
    RegisterFormClass(TrpFormKind::NoDataDialog, [] { return std::make_unique<TrpNoDataDialog>(); });
    RegisterFormClass(TrpFormKind::AutoSearchDialog, [] { return std::make_unique<TrpAutoSearchDialog>(); });
    RegisterFormClass(TrpFormKind::Previewer, [] { return std::make_unique<TrpPrintPreview>(); });
    RegisterTextSearchForms();
    RegisterTemplateForms();
    // Installs a callback in a place reached through the class, not through one printer, so it
    // serves printers in general. Qt's dialog writes the choices into the QPrinter it was given
    // when accepted; the result tells the caller whether that happened, which the print dialog
    // notes in PrinterChanged.
    TrpCustomPrinter::PropertiesDialog() = [](QPrinter& printer) {
        QPrintDialog dialog(&printer);
        dialog.setObjectName(QStringLiteral("PrinterSetupDialog"));
        return dialog.exec() == QDialog::Accepted;
    };
}
