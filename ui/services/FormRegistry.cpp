/*
 * Keeps form factories by name, opens a session for a contract through the matching one, and runs
 * it: a refusal or the modal dialog first, then the answer, then the modal result.
 */
#include "FormRegistry.h"

int TFormSession::Exec() {
    TFormDialog& dialog = Dialog();
    if (const TCheck& refusal = dialog.Model().OpeningRefusal()) {
        dialog.ShowRefusal(*refusal);
        WriteAnswer();
        return ModalResultCancel;
    }
    const int result = dialog.exec();
    WriteAnswer();
    return result == QDialog::Accepted ? ModalResultOk : ModalResultCancel;
}

void TFormRegistry::Register(const QString& name, TFactory factory) {
    // Registering a name again replaces its earlier factory.
    FFactories[name] = std::move(factory);
}

QStringList TFormRegistry::Names() const {
    QStringList names;
    for (const auto& [name, factory] : FFactories)
        names.append(name);
    return names;
}

std::unique_ptr<TFormSession> TFormRegistry::Open(TFormData& contract, QWidget* parent) const {
    const auto it = FFactories.find(contract.FormName());
    return it == FFactories.end() ? nullptr : it->second(contract, parent);
}
