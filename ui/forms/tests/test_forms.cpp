// Every form of the device editing on real widgets: the title and the captions by number, an
// edit and OK writing the field the model reads, the close refused while cancel is not
// allowed, the read-only view; and the keyboard and focus rules every form keeps.

#include "FormDriver.h"
#include "WidgetEnvironment.h"

#include "Collegamenti.h"
#include "DispositiviPassivi.h"
#include "Localizzazione.h"
#include "Ottici.h"
#include "TestPoint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace formtests;

namespace {

QString Caption(int n) {
    return CaptionText(n);
}

QString LabelText(const TDrivenForm& form, const char* name) {
    auto* label = form.Control<QLabel>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<none>");
}

TEST(FormPattern, TitleCaptionsAndTheReadOnlyView) {
    TScriptedScope ui;
    TLinkToForm link;
    link.LinkName = QStringLiteral("Link1");
    link.ReadOnly = true;
    link.CancelAllowed = false;
    TDrivenForm form(link);
    ASSERT_TRUE(form.Opened());
    EXPECT_EQ(form.Dialog().windowTitle(), QStringLiteral("Ondaschema 1.0 (Sola lettura)"));
    EXPECT_EQ(LabelText(form, "lbNome"), Caption(105));
    EXPECT_EQ(form.Control<QPushButton>(QStringLiteral("OKButton"))->text(), QStringLiteral("OK"));
    EXPECT_EQ(form.Control<QPushButton>(QStringLiteral("AnnullaButton"))->text(), QStringLiteral("Annulla"));
    EXPECT_FALSE(form.Control(QStringLiteral("OKButton"))->isEnabled());
    // Read-only: the form can always be closed, even without cancel.
    form.Dialog().close();
    EXPECT_FALSE(form.Dialog().isVisible());
    EXPECT_EQ(form.Dialog().result(), QDialog::Rejected);
}

TEST(FormPattern, WithoutCancelOnlyASuccessfulOKCloses) {
    TScriptedScope ui;
    TTestPointForm testPoint;
    testPoint.Name = QStringLiteral("TP1");
    testPoint.CancelAllowed = false;
    testPoint.UsedNames = {QStringLiteral("TP1"), QStringLiteral("TP2")};
    TDrivenForm form(testPoint);
    ASSERT_TRUE(form.Opened());
    EXPECT_FALSE(form.Control(QStringLiteral("AnnullaButton"))->isEnabled());
    form.Dialog().close(); // the title bar
    EXPECT_TRUE(form.Dialog().isVisible());
    QTest::keyClick(&form.Dialog(), Qt::Key_Escape);
    EXPECT_TRUE(form.Dialog().isVisible());

    form.Type(QStringLiteral("EditNome"), QStringLiteral("TP2"));
    EXPECT_FALSE(form.Confirm());
    EXPECT_EQ(ui.Messages(), QStringList{MessageText(68)});
    EXPECT_EQ(form.FocusWidget(), form.Control(QStringLiteral("EditNome")));

    form.Type(QStringLiteral("EditNome"), QStringLiteral("Soggiorno"));
    form.Click(QStringLiteral("ckVisualizzaCalcolo"));
    ASSERT_TRUE(form.Confirm());
    EXPECT_EQ(testPoint.Name, QStringLiteral("Soggiorno"));
    EXPECT_TRUE(testPoint.ShowValues);
}

TEST(FormPattern, EnterMovesTheFocusToOKAndPressesNothing) {
    TScriptedScope ui;
    TLinkFromForm link;
    link.LinkName = QStringLiteral("Link1");
    link.LinkToNames = {QStringLiteral("Link2"), QStringLiteral("Link3")};
    TDrivenForm form(link);
    ASSERT_TRUE(form.Opened());
    form.Focus(QStringLiteral("ComboLink"));
    auto* combo = form.Control<QComboBox>(QStringLiteral("ComboLink"));
    combo->setCurrentIndex(2);
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(form.FocusWidget(), form.Control(QStringLiteral("OKButton")));
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_TRUE(form.Dialog().isVisible());
    // Enter on the focused OK button presses nothing either; Space does.
    QTest::keyClick(form.FocusWidget(), Qt::Key_Return);
    EXPECT_TRUE(form.Dialog().isVisible());
    QTest::keyClick(form.FocusWidget(), Qt::Key_Space);
    EXPECT_FALSE(form.Dialog().isVisible());
    EXPECT_EQ(link.PartnerName, QString()) << "the answer is written by the session";
}

TEST(FormPattern, ExitChecksRunWhenTheFocusMovesInsideTheFormButNotToAnnulla) {
    TScriptedScope ui;
    TRxOpticalParamsForm receiver;
    receiver.Cso = 60;
    receiver.Ctb = 55;
    TDrivenForm form(receiver);
    ASSERT_TRUE(form.Opened());
    form.Type(QStringLiteral("edCSO"), QStringLiteral("0"));
    form.Focus(QStringLiteral("AnnullaButton"));
    EXPECT_TRUE(ui.Messages().isEmpty()) << "no check on the way to Annulla";
    form.Type(QStringLiteral("edCSO"), QStringLiteral("-1"));
    form.Focus(QStringLiteral("edCTB"));
    EXPECT_EQ(ui.Messages(), QStringList{MessageText(169)});
    EXPECT_EQ(form.FocusWidget(), form.Control(QStringLiteral("edCSO")));

    // OK runs the checks first: the refused value is neither confirmed nor dropped.
    EXPECT_FALSE(form.Confirm());
    EXPECT_EQ(ui.Messages().size(), 2);
    EXPECT_EQ(form.Control<QLineEdit>(QStringLiteral("edCSO"))->text(), QStringLiteral("-1"));
    form.Type(QStringLiteral("edCSO"), QStringLiteral("61"));
    form.Click(QStringLiteral("cbCTBInfinito"));
    EXPECT_FALSE(form.Control(QStringLiteral("edCTB"))->isEnabled());
    ASSERT_TRUE(form.Confirm());
    EXPECT_EQ(receiver.Cso, 61);
    EXPECT_EQ(receiver.Ctb, TCanaleTV::Infinite);
    EXPECT_EQ(receiver.CN, TCanaleTV::Infinite);
}

} // namespace
