// The pages and wizards of opening and converting a project on real widgets: the older-schema
// conversion page and its three ways out.

#include "FormDriver.h"

#include "ConversionPageForm.h"
#include "Localizzazione.h"

#include <QLabel>
#include <QPushButton>

using namespace formtests;

namespace {

// One form of the application's registry, shown.
class TShownForm {
public:
    explicit TShownForm(TFormData& contract) {
        RegisterApplicationForms(FRegistry);
        FSession = FRegistry.Open(contract);
        if (FSession) FSession->Dialog().show();
    }
    bool Opened() const { return FSession != nullptr; }
    TFormDialog& Dialog() const { return FSession->Dialog(); }
    QString Label(const char* name) const {
        const auto* label = Dialog().findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<none>");
    }
    QPushButton* Button(const char* name) const { return Dialog().findChild<QPushButton*>(QLatin1String(name)); }
    void Click(const char* name) const {
        QPushButton* button = Button(name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
        QApplication::processEvents();
    }
    void WriteAnswer() const { FSession->WriteAnswer(); }

private:
    TFormRegistry FRegistry;
    std::unique_ptr<TFormSession> FSession;
};

TEST(ConversionPage, ShowsItsPageAndOnlyAnnullaStopsTheConversion) {
    TScriptedScope ui;
    const struct {
        int Page;
        const char* Way; // the button clicked, or "" for the title bar
        bool Cancelled;
        int Result;
    } cases[] = {{0, "AvantiButton", false, QDialog::Accepted},
                 {0, "AnnullaButton", true, QDialog::Rejected},
                 {0, "", false, QDialog::Rejected},
                 {1, "AvantiButton", false, QDialog::Accepted},
                 {1, "AnnullaButton", true, QDialog::Rejected},
                 {1, "", false, QDialog::Rejected}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("page %1 by '%2'").arg(c.Page).arg(QLatin1String(c.Way)).toStdString());
        TConversionPageForm contract;
        contract.Page = c.Page;
        contract.Cancelled = !c.Cancelled; // the answer must overwrite it
        TShownForm form(contract);
        ASSERT_TRUE(form.Opened());
        TFormDialog& dialog = form.Dialog();
        EXPECT_EQ(dialog.objectName(), "Tfm_conversione_qmcad1");
        EXPECT_EQ(dialog.windowTitle(), "Ondaschema 1.0");
        EXPECT_EQ(form.Label("lbAggiornamento"), CaptionText(256));
        EXPECT_EQ(form.Label("lbTitolo"), CaptionText(c.Page == 0 ? 257 : 259));
        EXPECT_EQ(form.Label("lbDescrizione"), CaptionText(c.Page == 0 ? 258 : 260));
        EXPECT_EQ(form.Button("AvantiButton")->text(), "Avanti >");
        EXPECT_EQ(form.Button("AnnullaButton")->text(), "Annulla");
        EXPECT_FALSE(form.Button("OKButton")->isVisible());
        if (*c.Way)
            form.Click(c.Way);
        else
            dialog.close();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), c.Result);
        form.WriteAnswer();
        EXPECT_EQ(contract.Cancelled, c.Cancelled);
    }
}

} // namespace
