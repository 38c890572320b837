// The update wizard's dialog over its model: named controls with their texts, the panels and
// buttons following the pages, the tick boxes feeding the model, Enter on the first page, and a
// close that cancels.

#include "FormDriver.h"
#include "WidgetEnvironment.h"

#include "Localizzazione.h"
#include "UpgradeForm.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace formtests;

namespace {

// The wizard on the background check's offer: nothing is asked of the page on its walk (the
// offer, then its versions).
TUpgradeForm OfferForm(const TUpdateOffer& offer) {
    TUpgradeForm form;
    form.LibraryVersion = 7;
    form.Settings.Page = QStringLiteral("http://127.0.0.1:9/vidadovevo/update.html");
    form.State = std::make_shared<TStatoUpgrade>(7);
    form.State->TakeOffer(offer);
    return form;
}

} // namespace

TEST(UpgradeDialog, FollowsTheWizardsPagesAndClosesCancelled) {
    TScriptedScope scope;
    TFormRegistry registry;
    RegisterApplicationForms(registry);
    TUpgradeForm form = OfferForm(TUpdateOffer{9, "1.0", "061"});
    const auto session = registry.Open(form);
    ASSERT_NE(session, nullptr);
    TFormDialog& dialog = session->Dialog();
    dialog.show();
    const auto label = [&](const char* name) { return dialog.findChild<QLabel*>(QLatin1String(name))->text(); };
    const auto button = [&](const char* name) { return dialog.findChild<QPushButton*>(QLatin1String(name)); };
    const auto tick = [&](const char* name) { return dialog.findChild<QCheckBox*>(QLatin1String(name)); };

    EXPECT_EQ(dialog.objectName(), "Tfm_upgrade_ondaschema");
    EXPECT_EQ(dialog.windowTitle(), "Ondaschema 1.0");
    EXPECT_EQ(label("lbAggiornamento"), CaptionText(178));
    EXPECT_EQ(label("lbTitolo"), CaptionText(732));
    EXPECT_EQ(label("lbDescrizione"), CaptionText(733));
    EXPECT_EQ(button("AvantiButton")->text(), CaptionText(179) + " >");
    EXPECT_EQ(button("IndietroButton")->text(), "< " + CaptionText(737));
    EXPECT_EQ(button("OpzioniButton")->text(), CaptionText(716));
    EXPECT_EQ(button("AnnullaButton")->text(), "Annulla");
    EXPECT_FALSE(button("OKButton")->isVisible());
    EXPECT_FALSE(button("IndietroButton")->isEnabled());
    EXPECT_TRUE(dialog.findChild<QWidget*>("DownloadPanel")->isVisible());
    EXPECT_FALSE(dialog.findChild<QWidget*>("VersioniPanel")->isVisible());

    button("AvantiButton")->click();
    EXPECT_FALSE(dialog.findChild<QWidget*>("DownloadPanel")->isVisible());
    EXPECT_TRUE(dialog.findChild<QWidget*>("VersioniPanel")->isVisible());
    EXPECT_EQ(label("lbLibreriaAttuale"), "7");
    EXPECT_EQ(label("lbLibreriaNuova"), "9");
    EXPECT_EQ(label("lbStatoLibreria"), CaptionText(232));
    EXPECT_EQ(label("lbOndaschemaAttuale"), "1.0 060");
    EXPECT_EQ(label("lbOndaschemaNuovo"), "1.0 061");
    EXPECT_EQ(label("lbStatoOndaschema"), CaptionText(234));
    EXPECT_EQ(tick("ckAggiornaLibreria")->text(), "Aggiornamento Libreria");
    EXPECT_TRUE(tick("ckAggiornaLibreria")->isChecked());
    EXPECT_TRUE(tick("ckAggiornaOndaschema")->isChecked());
    EXPECT_FALSE(button("ReleaseButton")->isVisible()) << "no note was fetched";

    // Both boxes cleared: the next page is the closing one, "Fine".
    tick("ckAggiornaLibreria")->click();
    tick("ckAggiornaOndaschema")->click();
    button("AvantiButton")->click();
    QApplication::processEvents();
    EXPECT_EQ(label("lbTitolo"), CaptionText(252));
    EXPECT_EQ(button("AvantiButton")->text(), CaptionText(254));

    button("AnnullaButton")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    session->WriteAnswer();
    EXPECT_FALSE(form.QuitRequested);
}

// What the page sent shows as it stands: no label reads it as markup (an image in it would be
// read from the file it names and drawn, here a red square in the working folder).
TEST(UpgradeDialog, TheOfferShowsAsPlainText) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage red(120, 120, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(folder.filePath("p.png")));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    {
        TScriptedScope scope;
        TFormRegistry registry;
        RegisterApplicationForms(registry);
        TUpgradeForm form = OfferForm(TUpdateOffer{-1, "<img src=p.png>", "<b>1</b>"});
        const auto session = registry.Open(form);
        ASSERT_NE(session, nullptr);
        TFormDialog& dialog = session->Dialog();
        dialog.show();
        dialog.findChild<QPushButton*>("AvantiButton")->click();
        QApplication::processEvents();
        const auto* offered = dialog.findChild<QLabel*>("lbOndaschemaNuovo");
        ASSERT_TRUE(offered->isVisible());
        EXPECT_EQ(offered->text(), "<img src=p.png> <b>1</b>");
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        const QImage shot = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
        int redPixels = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                redPixels += shot.pixel(x, y) == qRgb(255, 0, 0);
        EXPECT_EQ(redPixels, 0) << "the image was drawn";
        dialog.findChild<QPushButton*>("AnnullaButton")->click();
    }
    QDir::setCurrent(previous);
}

// Enter goes on from the first page, the menu command's as the background offer's: "Avanti >"
// is its default button. Further on Enter presses nothing (there "Avanti >" may install).
TEST(UpgradeDialog, EnterGoesOnFromTheFirstPageOnly) {
    TScriptedScope scope;
    TFormRegistry registry;
    RegisterApplicationForms(registry);
    // The menu command's first page, then the background offer's.
    TUpgradeForm fromMenu;
    fromMenu.LibraryVersion = 7;
    fromMenu.Settings.Page = QStringLiteral("http://127.0.0.1:9/vidadovevo/update.html");
    TUpgradeForm offer = OfferForm(TUpdateOffer{9, "1.0", "061"});
    for (TUpgradeForm* form : {&fromMenu, &offer}) {
        const bool offered = form == &offer;
        SCOPED_TRACE(offered ? "the background offer" : "the menu command");
        const auto session = registry.Open(*form);
        ASSERT_NE(session, nullptr);
        TFormDialog& dialog = session->Dialog();
        dialog.show();
        auto* avanti = dialog.findChild<QPushButton*>("AvantiButton");
        EXPECT_TRUE(avanti->isDefault());
        QSignalSpy clicks(avanti, &QPushButton::clicked);
        QTest::keyClick(&dialog, offered ? Qt::Key_Enter : Qt::Key_Return,
                        offered ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(clicks.count(), 1);
        if (offered) {
            // The versions of the offer: Enter does nothing more.
            EXPECT_TRUE(dialog.findChild<QWidget*>("VersioniPanel")->isVisible());
            EXPECT_FALSE(avanti->isDefault());
            QTest::keyClick(&dialog, Qt::Key_Return);
            EXPECT_EQ(clicks.count(), 1);
            EXPECT_TRUE(dialog.findChild<QWidget*>("VersioniPanel")->isVisible());
        }
        dialog.findChild<QPushButton*>("AnnullaButton")->click();
    }
}
