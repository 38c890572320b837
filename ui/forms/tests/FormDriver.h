#pragma once
// Drives a form as a user would, on the offscreen platform: the form of a contract opened
// through the registry of the program's forms, shown and active, its controls found by name,
// typed into and clicked with QTest; the messages it shows answered by scripted UI services.

#include "FormRegistry.h"
#include "RegisterForms.h"
#include "StandardTV.h"
#include "UIServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace formtests {

// The scripted UI services installed for the life of the object.
class TScriptedScope {
public:
    TScriptedScope() : FSaved(&UIServices()) { SetUIServices(&UI); }
    ~TScriptedScope() { SetUIServices(FSaved == &UI ? nullptr : FSaved); }
    TScriptedScope(const TScriptedScope&) = delete;
    TScriptedScope& operator=(const TScriptedScope&) = delete;

    // The numbers of the message boxes shown, as texts.
    QStringList Messages() const {
        QStringList texts;
        for (const TUIRequest& request : UI.Requests())
            if (request.Kind == TUIRequest::TKind::MessageBox) texts.append(request.Text);
        return texts;
    }
    TScriptedUIServices UI;

private:
    TUIServices* FSaved;
};

// One form on screen over a contract.
class TDrivenForm {
public:
    explicit TDrivenForm(TFormData& contract) {
        RegisterDeviceForms(FRegistry, FPlans);
        RegisterSettingsForms(FRegistry);
        RegisterApplicationForms(FRegistry);
        FSession = FRegistry.Open(contract);
        if (!FSession) return;
        TFormDialog& dialog = FSession->Dialog();
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    bool Opened() const { return FSession != nullptr; }
    TFormDialog& Dialog() const { return FSession->Dialog(); }
    template <class T = QWidget> T* Control(const QString& name) const {
        return qobject_cast<T*>(Dialog().Control(name));
    }
    // Gives the control the focus as a click or a tab would.
    void Focus(const QString& name) const {
        QWidget* control = Control(name);
        ASSERT_NE(control, nullptr) << name.toStdString();
        control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    // Replaces the text of an edit as typed.
    void Type(const QString& name, const QString& text) const {
        auto* edit = Control<QLineEdit>(name);
        ASSERT_NE(edit, nullptr) << name.toStdString();
        Focus(name);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    void Click(const QString& name) const {
        auto* button = Control<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }
    // OK clicked; true when it closed the form confirmed (the answer is then written).
    bool Confirm() const {
        Click(QStringLiteral("OKButton"));
        if (Dialog().isVisible()) return false;
        FSession->WriteAnswer();
        return Dialog().result() == QDialog::Accepted;
    }
    QWidget* FocusWidget() const { return QApplication::focusWidget(); }
    // The answer written however the form closed (as the registry's session writes it).
    void WriteAnswer() const { FSession->WriteAnswer(); }

private:
    TListStandardTV FPlans;
    TFormRegistry FRegistry;
    std::unique_ptr<TFormSession> FSession;
};

} // namespace formtests
