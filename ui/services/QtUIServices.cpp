#include "QtUIServices.h"

#include "FormPlacement.h"
#include "FormRegistry.h"
#include "Impostazioni.h"
#include "Localizzazione.h"
#include "OndaError.h"

#include <QInputDialog>
#include <QMessageBox>

namespace {

QString Title(const QString& caption) {
    return caption.isEmpty() ? QStringLiteral("Ondaschema ") + ProgramVersionText() : caption;
}

} // namespace

TQtUIServices::TQtUIServices(const TFormRegistry& forms, QWidget* parent, TImpostazioniGenerali* placements)
    : FForms(forms), FParent(parent), FPlacements(placements) {}

TMsgResult TQtUIServices::MessageBox(TMsgKind kind, const QString& caption, const QString& text,
                                     TMsgButtons buttons) {
    QMessageBox box(FParent);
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

void TQtUIServices::ShowMessage(const QString& text) {
    MessageBox(TMsgKind::Information, QString(), text, TMsgButtons::Ok);
}

bool TQtUIServices::InputBox(const QString& caption, const QString& prompt, QString& value) {
    bool accepted = false;
    const QString answer =
        QInputDialog::getText(FParent, Title(caption), prompt, QLineEdit::Normal, value, &accepted);
    if (accepted) value = answer;
    return accepted;
}

int TQtUIServices::ShowForm(TFormData& form) {
    std::unique_ptr<TFormSession> session = FForms.Open(form, FParent);
    if (!session) {
        MessageBox(TMsgKind::Error, QString(),
                   QStringLiteral("The form %1 is not available.").arg(form.FormName()), TMsgButtons::Ok);
        return ModalResultCancel;
    }
    TFormDialog& dialog = session->Dialog();
    // A form refused before it shows has no place to keep.
    if (dialog.Model().OpeningRefusal()) return session->Exec();
    TQtFormPlacement placement(dialog);
    const QString name = dialog.objectName();
    if (FPlacements) {
        dialog.adjustSize();
        FPlacements->LoadFormPlacement(placement, name);
    }
    const int result = session->Exec();
    if (FPlacements) {
        try {
            FPlacements->SaveFormPlacement(placement.Placement(), name);
        } catch (const EOndaError&) {
            // The place is not kept; the form's answer stands.
        }
    }
    return result;
}
