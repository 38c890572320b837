#pragma once
// The forms the Qt UI services can show, by form name: each name maps to a factory that takes
// the form's concrete contract and makes its model over it and its dialog over the model. The
// program registers its forms once, through explicit registration functions (RegisterForms.h),
// before it installs the services.

#include "FormDialog.h"
#include "UIServices.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

// One showing of a form: its model over the contract and its dialog, alive together.
class TFormSession {
public:
    virtual ~TFormSession() = default;
    virtual TFormDialog& Dialog() = 0;
    // Writes what the form holds into the contract.
    virtual void WriteAnswer() = 0;
    // Shows the dialog modally and writes the answer into the contract, whichever way it
    // closed; a form refused at opening shows only its message and ends cancelled. Returns
    // ModalResultOk when OK closed it, else ModalResultCancel.
    int Exec();
};

class TFormRegistry {
public:
    // Makes the session of a contract; nullptr when the contract is not of the factory's type.
    using TFactory = std::function<std::unique_ptr<TFormSession>(TFormData& contract, QWidget* parent)>;

    // A form: the name its contracts give, its contract type, model and dialog. The model is
    // made from the contract and the further arguments (kept by value).
    template <class TContract, class TModel, class TDialog, class... TArgs>
    void Register(const QString& name, TArgs... args) {
        Register(name, [args...](TFormData& data, QWidget* parent) -> std::unique_ptr<TFormSession> {
            auto* contract = dynamic_cast<TContract*>(&data);
            if (!contract) return nullptr;
            return std::make_unique<TSession<TContract, TModel, TDialog>>(*contract, parent, args...);
        });
    }
    void Register(const QString& name, TFactory factory);

    bool Has(const QString& name) const { return FFactories.count(name) != 0; }
    QStringList Names() const;
    // The session of the contract's form; nullptr when no form of its name is registered or
    // the contract is not of the registered type.
    std::unique_ptr<TFormSession> Open(TFormData& contract, QWidget* parent = nullptr) const;

private:
    template <class TContract, class TModel, class TDialog> class TSession : public TFormSession {
    public:
        template <class... TArgs>
        TSession(TContract& contract, QWidget* parent, TArgs... args)
            : FContract(contract), FModel(contract, args...), FDialog(FModel, parent) {}
        TFormDialog& Dialog() override { return FDialog; }
        void WriteAnswer() override { FModel.Answer(FContract); }

    private:
        TContract& FContract;
        TModel FModel;
        TDialog FDialog;
    };

    std::map<QString, TFactory> FFactories;
};
