/*
 * Turns the program's requests for messages, input, files and forms into Qt modals and hands their
 * outcome back as the program's own values. The modal calls first create a TProgressWindowsHidden,
 * so progress windows stay hidden until the Qt dialog, created after it, has been destroyed.
 * ShowForm() takes its dialog from the registry and puts the session's Exec() between loading and
 * saving the placement, while both file calls share RunFileDialog(). Cancelling an input box or a
 * file dialog leaves the caller's value as it was.
 */
#include "QtUIServices.h"

#include "FormPlacement.h"
#include "FormRegistry.h"
#include "Impostazioni.h"
#include "Localizzazione.h"
#include "OndaError.h"
#include "OpenTemplate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString Title(const QString& caption) {
    return caption.isEmpty() ? QStringLiteral("Ondaschema ") + ProgramVersionText() : caption;
}

// A request's filter ("Description (*.a)|*.a;*.b|...") as the file dialog takes it: each
// description followed by its patterns in parentheses, separated by blanks.
QStringList DialogFilters(const QString& filter) {
    // For example "Sheets (*.a)|*.a;*.b" splits into the description "Sheets (*.a)" and the
    // patterns "*.a;*.b", and ends as "Sheets (*.a *.b)". The old parentheses are cut because the
    // new ones carry the full pattern list.
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Parts are read in pairs; a last description without patterns is dropped, as i + 1 would pass
    // the end.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const int open = description.lastIndexOf(u'(');
        // With open > 0 a description that is only "(*.a)" stays whole instead of being cut to
        // nothing.
        if (open > 0 && description.endsWith(u')')) description = description.left(open).trimmed();
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            pattern = pattern.trimmed();
        filters << description + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters;
}

// Sets up and runs one file dialog from the request. FileName is written only when the dialog was
// accepted with a file, so after false it still holds the proposal.
bool RunFileDialog(QWidget* parent, TFileRequest& request, bool save, const QString& documents) {
    // The template preview exists only for opening; a save request with TemplatePreview set gets
    // the plain dialog.
    const std::unique_ptr<QFileDialog> made =
        !save && request.TemplatePreview ? std::make_unique<TOpenTemplate>(parent, request.Title)
                                         : std::make_unique<QFileDialog>(parent, request.Title);
    QFileDialog& dialog = *made;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(DialogFilters(request.Filter));
    if (!request.DefaultExt.isEmpty()) dialog.setDefaultSuffix(request.DefaultExt);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.OverwritePrompt);
    // The folder asked for, else the proposed file's own, else the documents' folder (never the
    // working folder the program happened to start in).
    const QFileInfo proposed(request.FileName);
    // A relative proposal such as "plan.x" names no folder of its own, so it falls through to the
    // documents' folder, or to the home folder when that is not a directory.
    if (!request.InitialDir.isEmpty())
        dialog.setDirectory(request.InitialDir);
    else if (!request.FileName.isEmpty() && proposed.isAbsolute() && proposed.dir().exists())
        dialog.setDirectory(proposed.absolutePath());
    else
        dialog.setDirectory(!documents.isEmpty() && QFileInfo(documents).isDir() ? documents
                                                                                 : QDir::homePath());
    // Only the bare name is selected: a full path would move the dialog to the proposal's folder,
    // away from an InitialDir set above.
    if (!request.FileName.isEmpty()) dialog.selectFile(proposed.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    request.FileName = dialog.selectedFiles().constFirst();
    return true;
}

// Both marks are dynamic properties, so a window of any widget class can carry them without a
// common base.
const char* const ProgressWindowProperty = "ondaProgressWindow";
// Set on a progress window while a modal keeps it hidden.
const char* const HiddenUnderModalProperty = "ondaHiddenUnderModal";

} // namespace

void MarkProgressWindow(QWidget& window) {
    window.setProperty(ProgressWindowProperty, true);
}

// A window that was never marked has no such property; the invalid value reads as false.
bool IsProgressWindow(const QWidget& window) {
    return window.property(ProgressWindowProperty).toBool();
}

// Clearing the mark is enough, as the guard's destructor shows again only windows that still carry
// it.
void EndProgressWindow(QWidget& window) {
    window.setProperty(HiddenUnderModalProperty, false);
}

TProgressWindowsHidden::TProgressWindowsHidden() {
    // Only visible windows are taken. With nested modals, such as a message over a form, the inner
    // guard finds the windows already hidden and leaves them alone, so they return when the outer
    // guard ends and not between the two.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && IsProgressWindow(*window)) {
            FHidden.emplace_back(window);
            window->setProperty(HiddenUnderModalProperty, true);
            window->hide();
        }
}

TProgressWindowsHidden::~TProgressWindowsHidden() {
    // The pointer is null when the window was destroyed during the modal, and the mark is off when
    // EndProgressWindow() was called meanwhile.
    for (const QPointer<QWidget>& window : FHidden)
        if (window && window->property(HiddenUnderModalProperty).toBool()) {
            window->setProperty(HiddenUnderModalProperty, false);
            window->show();
        }
}

TQtUIServices::TQtUIServices(const TFormRegistry& forms, QWidget* parent, TImpostazioniGenerali* placements)
    : FForms(forms), FParent(parent), FPlacements(placements) {}

// Lets a message raised from inside an open form stand over that form; parented to the main window
// it could end up behind the dialog that is blocking input.
QWidget* TQtUIServices::DialogParent() const {
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal->isVisible() ? modal : FParent;
}

TMsgResult TQtUIServices::MessageBox(TMsgKind kind, const QString& caption, const QString& text,
                                     TMsgButtons buttons) {
    // Declared before the box, so it is destroyed after it: the progress windows come back only
    // once the box is gone.
    const TProgressWindowsHidden modal;
    QMessageBox box(DialogParent());
    box.setWindowTitle(Title(caption));
    box.setText(text);
    switch (kind) {
    case TMsgKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case TMsgKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case TMsgKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case TMsgKind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (buttons) {
    case TMsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case TMsgButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case TMsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case TMsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // OK and Annulla as the program's texts name them; Yes and No from Qt's translation.
    if (QAbstractButton* ok = box.button(QMessageBox::Ok)) ok->setText(Locale ? Locale->OkLabel() : QStringLiteral("OK"));
    if (QAbstractButton* cancel = box.button(QMessageBox::Cancel))
        cancel->setText(Locale ? Locale->CancelLabel() : QStringLiteral("Annulla"));
    switch (box.exec()) {
    case QMessageBox::Ok:
        return TMsgResult::Ok;
    case QMessageBox::Yes:
        return TMsgResult::Yes;
    case QMessageBox::No:
        return TMsgResult::No;
    default:
        // Closed by the title bar: Cancel where it is offered, else the safe answer.
        return buttons == TMsgButtons::YesNo ? TMsgResult::No
               : buttons == TMsgButtons::Ok  ? TMsgResult::Ok
                                             : TMsgResult::Cancel;
    }
}

int TQtUIServices::MessageDialog(const TMessageDialog& request) {
    // A button's number indexes both tables directly, so they must keep the same order. The empty
    // entries at 8 and 9 hold those places so that Help stays at 10.
    static const char* const names[] = {"mbYes", "mbNo", "mbOK", "mbCancel", "mbAbort", "mbRetry", "mbIgnore", "mbAll",
                                        "", "", "mbHelp"};
    static const char* const texts[] = {"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "", "", "Help"};
    const TProgressWindowsHidden modal;
    QDialog dialog(FParent);
    dialog.setObjectName(QStringLiteral("MessageDialog"));
    dialog.setWindowTitle(Title(QString()));
    auto* layout = new QVBoxLayout(&dialog);
    auto* top = new QHBoxLayout;
    const QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
                                            QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxQuestion};
    // A type outside 0 to 3 shows no picture; the test also keeps the index within icons.
    if (request.DialogType >= 0 && request.DialogType <= 3) {
        auto* picture = new QLabel(&dialog);
        const int size = dialog.style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
        picture->setPixmap(dialog.style()->standardIcon(icons[request.DialogType]).pixmap(size, size));
        top->addWidget(picture, 0, Qt::AlignTop);
    }
    auto* text = new QLabel(request.Text, &dialog);
    text->setObjectName(QStringLiteral("Message"));
    top->addWidget(text, 1);
    layout->addLayout(top);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (int button : DialogButtons(request.Buttons)) {
        QString caption = QString::fromLatin1(texts[button]);
        if (button == dbOK && Locale) caption = Locale->OkLabel();
        if (button == dbCancel && Locale) caption = Locale->CancelLabel();
        auto* push = new QPushButton(caption, &dialog);
        push->setObjectName(QString::fromLatin1(names[button]));
        const int result = DialogButtonResult(button);
        // The button's result becomes the return value of exec() below; it is captured by value
        // because the loop variable ends with each turn.
        QObject::connect(push, &QPushButton::clicked, &dialog, [&dialog, result] { dialog.done(result); });
        row->addWidget(push);
    }
    layout->addLayout(row);
    if (request.HasPosition) dialog.move(request.X, request.Y);
    const int result = dialog.exec();
    // Closed by the title bar: Cancel where it is offered, else no result.
    if (result == QDialog::Rejected) return request.Buttons & (1u << dbCancel) ? DialogButtonResult(dbCancel) : 0;
    return result;
}

void TQtUIServices::ShowMessage(const QString& text) {
    MessageBox(TMsgKind::Information, QString(), text, TMsgButtons::Ok);
}

bool TQtUIServices::InputBox(const QString& caption, const QString& prompt, QString& value) {
    const TProgressWindowsHidden modal;
    bool accepted = false;
    const QString answer =
        QInputDialog::getText(FParent, Title(caption), prompt, QLineEdit::Normal, value, &accepted);
    // An accepted empty text is stored as well, so callers must go by the returned flag and not by
    // the text.
    if (accepted) value = answer;
    return accepted;
}

int TQtUIServices::ShowForm(TFormData& form) {
    const TProgressWindowsHidden modal;
    std::unique_ptr<TFormSession> session = FForms.Open(form, FParent);
    // A form without a dialog, or asked for with a contract its dialog does not take, answers
    // Cancel: nothing changes. Either is a fault of the program, named on the error output.
    if (!session) {
        // Open() gives null for two reasons; Has() tells them apart, since a registered name means
        // that the factory refused the contract's type.
        const QString name = form.FormName();
        qWarning("%s", qUtf8Printable(FForms.Has(name) ? UnshownFormWarning(name, TUnshownForm::OtherContract)
                                                        : UnshownFormWarning(name, TUnshownForm::NoDialog)));
        return ModalResultCancel;
    }
    TFormDialog& dialog = session->Dialog();
    // A form refused before it shows has no place to keep.
    if (dialog.Model().OpeningRefusal()) return session->Exec();
    TQtFormPlacement placement(dialog);
    const QString name = dialog.objectName();
    if (FPlacements) {
        // Done before loading, because adjusting afterwards would override a size set by the
        // placement.
        dialog.adjustSize();
        FPlacements->LoadFormPlacement(placement, name);
    }
    const int result = session->Exec();
    if (FPlacements) {
        try {
            // Saved after OK and Cancel alike, and while the session still owns the dialog that
            // the placement refers to. Other exceptions than EOndaError pass through to the
            // caller.
            FPlacements->SaveFormPlacement(placement.Placement(), name);
        } catch (const EOndaError&) {
            // The place is not kept; the form's answer stands.
        }
    }
    return result;
}

QString UnshownFormWarning(const QString& form, TUnshownForm why) {
    // Both texts go in through one arg() call, so a "%2" inside a form's name is not taken for a
    // placeholder. The form "Find" without a dialog gives: Form "Find" has no dialog: the request
    // is cancelled.
    return QStringLiteral("Form \"%1\" %2: the request is cancelled")
        .arg(form, why == TUnshownForm::NoDialog ? QStringLiteral("has no dialog")
                                                 : QStringLiteral("was asked for with a contract of another type"));
}

bool TQtUIServices::OpenFileDialog(TFileRequest& request) {
    const TProgressWindowsHidden modal;
    return RunFileDialog(DialogParent(), request, false, DocumentsFolder());
}

bool TQtUIServices::SaveFileDialog(TFileRequest& request) {
    const TProgressWindowsHidden modal;
    return RunFileDialog(DialogParent(), request, true, DocumentsFolder());
}

// Text without a scheme, such as "notes.txt", is taken as a local file and not as a web host.
// Empty text gives an invalid URL and false; true means that the desktop took the request, not
// that the document was opened.
bool TQtUIServices::ShellOpen(const QString& document) {
    const QUrl url = QUrl::fromUserInput(document, QString(), QUrl::AssumeLocalFile);
    return url.isValid() && QDesktopServices::openUrl(url);
}
