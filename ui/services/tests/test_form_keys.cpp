// Escape and Enter on every registered form: a dialog's Escape is its cancel and Enter its
// default button, as a click on OK would be; a device parameter form takes neither key.

#include "Amplificatori.h"
#include "AppForms.h"
#include "CavoEdit.h"
#include "ConversionPageForm.h"
#include "Collegamenti.h"
#include "CriteriRicerca.h"
#include "DialoghiProgetto.h"
#include "DispositiviPassivi.h"
#include "Foglio.h"
#include "ElementForms.h"
#include "DialoghiProgetto.h"
#include "SchedaLibreria.h"
#include "SearchForms.h"
#include "SheetForms.h"
#include "TextForms.h"
#include "FormRegistry.h"
#include "Ottici.h"
#include "PCText.h"
#include "RegisterForms.h"
#include "RicercaAvanzataModel.h"
#include "Sorgenti.h"
#include "StandardTV.h"
#include "TestPoint.h"
#include "UIServices.h"
#include "RichTextForms.h"
#include "UpgradeForm.h"
#include "WidgetEnvironment.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

// A blank contract of each registered form, and how the form takes Escape and Enter.
struct TFormCase {
    std::function<std::unique_ptr<TFormData>()> Make;
    TFormKeys Keys;
    // The form closes only with OK (Escape too); Enter belongs to its text editor.
    bool CloseIsOK = false;
    // Of a form whose keys press no button: Enter on its first page presses "Avanti >".
    bool EnterIsAvanti = false;
};

template <class T> std::function<std::unique_ptr<TFormData>()> Blank(std::function<void(T&)> fill = {}) {
    return [fill] {
        auto contract = std::make_unique<T>();
        if (fill) fill(*contract);
        return std::unique_ptr<TFormData>(std::move(contract));
    };
}

std::map<QString, TFormCase> FormCases() {
    const auto search = [](int kind) {
        return Blank<TAdvancedSearchForm>([kind](TAdvancedSearchForm& f) { f.Kind = kind; });
    };
    const auto direction = [](QLatin1String name) {
        return Blank<TDirectionForm>([name](TDirectionForm& f) { f.Form = name; });
    };
    return {
        // Device parameter forms: neither button reacts to Enter or Escape.
        {FormNames::ParamsTestPoint,
         {Blank<TTestPointForm>([](TTestPointForm& f) { f.Name = "TP1"; }), TFormKeys::NoButtonKeys}},
        {FormNames::ParamsLinkTo,
         {Blank<TLinkToForm>([](TLinkToForm& f) { f.LinkName = "L1"; }), TFormKeys::NoButtonKeys}},
        {FormNames::ParamsLinkFrom,
         {Blank<TLinkFromForm>([](TLinkFromForm& f) { f.LinkName = "L1"; }), TFormKeys::NoButtonKeys}},
        {FormNames::ParamsPettine, {Blank<TCombParamsForm>(), TFormKeys::NoButtonKeys}},
        {FormNames::ParamsMiscelatore, {direction(FormNames::ParamsMiscelatore), TFormKeys::NoButtonKeys}},
        {FormNames::ParamsPartitore, {direction(FormNames::ParamsPartitore), TFormKeys::NoButtonKeys}},
        {FormNames::ParamsRxOttico, {Blank<TRxOpticalParamsForm>(), TFormKeys::NoButtonKeys}},
        {FormNames::ParamsAmplificatore, {Blank<TAmplifierParamsForm>(), TFormKeys::NoButtonKeys}},
        {FormNames::ParamsCavo, {Blank<TCableParamsForm>(), TFormKeys::NoButtonKeys}},
        {FormNames::ParamsSorgente, {Blank<TSourceParamsForm>(), TFormKeys::NoButtonKeys}},
        {FormNames::ParamsModulatore, {Blank<TModulatorParamsForm>(), TFormKeys::NoButtonKeys}},
        // Every other form: Escape cancels (closes), Enter presses OK.
        {FormNames::SchedaDispositivo, {Blank<TDataSheetForm>(), TFormKeys::Dialog}},
        {FormNames::RicercaAvanzataArticolo, {search(TAdvancedSearchForm::skArticle), TFormKeys::Dialog}},
        {FormNames::RicercaAvanzataDispositivo, {search(TAdvancedSearchForm::skDevice), TFormKeys::Dialog}},
        {FormNames::RicercaAvanzataCavo, {search(TAdvancedSearchForm::skCable), TFormKeys::Dialog}},
        {FormNames::ParamsFoglio,
         {Blank<TSheetParamsForm>([](TSheetParamsForm& f) { f.Name = "Foglio 1"; }), TFormKeys::Dialog}},
        {FormNames::ImpostaScala, {Blank<TSheetScaleForm>(), TFormKeys::Dialog}},
        {FormNames::Find, {Blank<TFindForm>(), TFormKeys::Dialog}},
        {FormNames::About, {Blank<TAboutForm>(), TFormKeys::Dialog}},
        // Enter in the text field moves the focus to OK, where a second Enter presses it.
        {FormNames::EditText,
         {Blank<TEditTextForm>([](TEditTextForm& f) { f.Text = "Testo"; }), TFormKeys::FieldsFocusOK}},
        {FormNames::FontDialog, {Blank<TFontDialogForm>(), TFormKeys::Dialog}},
        {FormNames::SchedaLibreria, {Blank<TLibrarySheetForm>(), TFormKeys::Dialog}},
        // The combos of the quick searches and of the substitutions pass Enter to OK.
        {FormNames::CercaArticoloLibreria,
         {Blank<TQuickSearchForm>([](TQuickSearchForm& f) { f.Kind = TQuickSearchForm::qsArticle; }),
          TFormKeys::FieldsFocusOK}},
        {FormNames::CercaDispositivoLibreria, {Blank<TQuickSearchForm>(), TFormKeys::FieldsFocusOK}},
        {FormNames::SostituzioneCavo,
         {Blank<TSubstitutionForm>([](TSubstitutionForm& f) { f.Form = FormNames::SostituzioneCavo; }),
          TFormKeys::FieldsFocusOK}},
        {FormNames::SostituzioneDispositivo,
         {Blank<TSubstitutionForm>([](TSubstitutionForm& f) { f.Form = FormNames::SostituzioneDispositivo; }),
          TFormKeys::FieldsFocusOK}},
        // The update wizard: its own buttons only (no border icons, Escape presses none); on its
        // first page Enter goes on.
        {FormNames::UpgradeOndaschema, {Blank<TUpgradeForm>(), TFormKeys::NoButtonKeys, false, true}},
        // The pages and wizards of opening and converting a project: likewise.
        {FormNames::ConversioneQmcad1, {Blank<TConversionPageForm>(), TFormKeys::NoButtonKeys}},
        {FormNames::UpgradeProdottiExtra, {Blank<TObsoleteProductsForm>(), TFormKeys::NoButtonKeys}},
        {FormNames::UpgradeNazione, {Blank<TNationUpgradeForm>(), TFormKeys::NoButtonKeys}},
        // The notice of modified articles is a plain dialog with its OK.
        {FormNames::ProdottiExtra, {Blank<TModifiedArticlesForm>(), TFormKeys::Dialog}},
        // The rich text editor: whichever way it closes, it closes with OK.
        {FormNames::RichEdit, {Blank<TRichEditForm>(), TFormKeys::FieldsFocusOK, true}},
    };
}

class FormKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterDeviceForms(Registry, Plans);
        RegisterApplicationForms(Registry);
        SetUIServices(&UI);
    }
    void TearDown() override { SetUIServices(nullptr); }

    // What became of a fresh form of the case after the action: still shown, or its result;
    // and the messages it showed.
    struct TOutcome {
        bool Visible;
        int Result;
        QStringList Messages;
        bool operator==(const TOutcome&) const = default;
    };
    TOutcome Run(const TFormCase& c, const std::function<void(TFormDialog&)>& action) {
        UI.Clear();
        const std::unique_ptr<TFormData> contract = c.Make();
        const std::unique_ptr<TFormSession> session = Registry.Open(*contract);
        EXPECT_NE(session, nullptr);
        if (!session) return {};
        TFormDialog& dialog = session->Dialog();
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        action(dialog);
        QApplication::processEvents();
        QStringList messages;
        for (const TUIRequest& request : UI.Requests())
            if (request.Kind == TUIRequest::TKind::MessageBox) messages.append(request.Text);
        TOutcome outcome{dialog.isVisible(), dialog.result(), messages};
        dialog.hide();
        return outcome;
    }

    const TListStandardTV Plans;
    TFormRegistry Registry;
    TScriptedUIServices UI;
};

TEST_F(FormKeysTest, EscapeCancelsAndEnterPressesOKExceptOnTheDeviceForms) {
    const std::map<QString, TFormCase> cases = FormCases();
    // Every registered form is here.
    for (const QString& name : Registry.Names())
        EXPECT_TRUE(cases.count(name)) << name.toStdString();

    const auto key = [](int k) {
        return [k](TFormDialog& dialog) {
            QWidget* target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
            QTest::keyClick(target, Qt::Key(k));
        };
    };
    const auto clickOK = [](TFormDialog& dialog) { dialog.OKButton()->click(); };
    // Not a structured binding: the lambdas below use the case, which clang before 16 does not
    // let a lambda capture of a binding.
    for (const auto& entry : cases) {
        const TFormCase& c = entry.second;
        const std::string form = entry.first.toStdString();
        const TOutcome escape = Run(c, key(Qt::Key_Escape));
        if (c.CloseIsOK) {
            EXPECT_FALSE(escape.Visible) << form;
            EXPECT_EQ(escape.Result, QDialog::Accepted) << form;
            EXPECT_TRUE(Run(c, key(Qt::Key_Return)).Visible) << form;
            continue;
        }
        const TOutcome enter = Run(c, [&](TFormDialog& dialog) {
            key(Qt::Key_Return)(dialog);
            if (c.Keys != TFormKeys::FieldsFocusOK) return;
            EXPECT_EQ(dialog.focusWidget(), dialog.OKButton()) << form;
            EXPECT_TRUE(dialog.isVisible()) << form;
            key(Qt::Key_Return)(dialog);
        });
        if (c.Keys == TFormKeys::NoButtonKeys) {
            EXPECT_TRUE(escape.Visible) << form;
            EXPECT_TRUE(escape.Messages.isEmpty()) << form;
            if (c.EnterIsAvanti) {
                const auto clickAvanti = [](TFormDialog& dialog) {
                    dialog.findChild<QPushButton*>(QStringLiteral("AvantiButton"))->click();
                };
                EXPECT_EQ(enter, Run(c, clickAvanti)) << form;
                continue;
            }
            EXPECT_TRUE(enter.Visible) << form;
            EXPECT_TRUE(enter.Messages.isEmpty()) << form;
            continue;
        }
        EXPECT_FALSE(escape.Visible) << form;
        EXPECT_EQ(escape.Result, QDialog::Rejected) << form;
        EXPECT_TRUE(escape.Messages.isEmpty()) << form;
        // Enter from wherever the focus starts does what a click on OK does.
        EXPECT_EQ(enter, Run(c, clickOK)) << form;
        EXPECT_FALSE(enter.Visible && enter.Messages.isEmpty()) << form << ": Enter did nothing";
    }
}

// Enter in a field of a form whose fields pass it to OK moves the focus there as a key does:
// the button shows the focus frame it shows when Backtab brings the focus to it from
// AnnullaButton, so that the next key is no guess.
TEST_F(FormKeysTest, EnterInAFieldShowsTheFocusOnOKAsTabDoes) {
    const std::map<QString, TFormCase> cases = FormCases();
    // The device forms with a field of their own (a blank amplifier has none: its stages come
    // with its data), and the text form, whose OK is its default button.
    for (const QLatin1String name :
         {FormNames::ParamsCavo, FormNames::ParamsLinkTo, FormNames::ParamsLinkFrom, FormNames::EditText}) {
        SCOPED_TRACE(name.data());
        QImage unfocused, byEnter, byTab;
        bool okIsDefault = false;
        Run(cases.at(name), [&](TFormDialog& dialog) {
            okIsDefault = dialog.OKButton()->isDefault();
            unfocused = dialog.OKButton()->grab().toImage();
            QLineEdit* field = nullptr;
            for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
                if (!field && edit->isVisible() && edit->isEnabled()) field = edit;
            ASSERT_NE(field, nullptr);
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Return);
            EXPECT_EQ(dialog.focusWidget(), dialog.OKButton());
            byEnter = dialog.OKButton()->grab().toImage();
        });
        Run(cases.at(name), [&](TFormDialog& dialog) {
            dialog.AnnullaButton()->setFocus();
            QTest::keyClick(dialog.AnnullaButton(), Qt::Key_Backtab);
            EXPECT_EQ(dialog.focusWidget(), dialog.OKButton());
            byTab = dialog.OKButton()->grab().toImage();
        });
        // A default button already wears the frame the style gives the focus.
        if (!okIsDefault) {
            EXPECT_NE(byTab, unfocused) << "the style draws no focus frame";
        }
        EXPECT_EQ(byEnter, byTab);
    }
}

} // namespace
