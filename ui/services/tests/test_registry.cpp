// The registry of the forms: every form of the program has its dialog, made over the contract of
// its type only; the Qt UI services showing a form modally, and naming a form they cannot show.

#include "ElementForms.h"
#include "FormWarnings.h"
#include "TextTables.h"
#include "SearchForms.h"
#include "SheetForms.h"
#include "FormRegistry.h"
#include "NextModal.h"
#include "QtUIServices.h"
#include "RegisterForms.h"
#include "StandardTV.h"
#include "TestPoint.h"
#include "WidgetEnvironment.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

TEST(FormRegistry, EveryDeviceFormHasItsDialog) {
    const TListStandardTV plans;
    TFormRegistry registry;
    RegisterDeviceForms(registry, plans);
    const QLatin1String forms[] = {FormNames::ParamsAmplificatore,
                                   FormNames::ParamsCavo,
                                   FormNames::ParamsLinkTo,
                                   FormNames::ParamsLinkFrom,
                                   FormNames::ParamsModulatore,
                                   FormNames::ParamsMiscelatore,
                                   FormNames::ParamsPartitore,
                                   FormNames::ParamsPettine,
                                   FormNames::ParamsSorgente,
                                   FormNames::ParamsTestPoint,
                                   FormNames::ParamsRxOttico,
                                   FormNames::SchedaDispositivo,
                                   FormNames::RicercaAvanzataArticolo,
                                   FormNames::RicercaAvanzataDispositivo,
                                   FormNames::RicercaAvanzataCavo};
    for (const QLatin1String& name : forms)
        EXPECT_TRUE(registry.Has(name)) << name.data();
}

// Every form the program has texts for is registered: the dialogs, not the main window and its
// frames, and not the print forms, which the printing brings.
TEST(FormRegistry, EveryFormOfTheProgramHasItsDialog) {
    const TListStandardTV plans;
    TFormRegistry registry;
    RegisterDeviceForms(registry, plans);
    RegisterApplicationForms(registry);
    RegisterSettingsForms(registry);
    const QStringList notDialogs = {"Tfm_main", "Tfm_framecalcolo", "Tfm_framelistamateriali"};
    const QStringList printForms = {"Tfm_stampa", "Tfm_stampa_preventivi", "Tfm_stampa_schema", "Tfm_stampa_testpoint"};
    const QStringList forms = TBuiltInTexts::Get().FormClasses();
    ASSERT_GT(forms.size(), 30);
    for (const QString& form : forms)
        if (!notDialogs.contains(form) && !printForms.contains(form)) {
            EXPECT_TRUE(registry.Has(form)) << form.toStdString();
        }
}

TEST(FormRegistry, AFormIsMadeOverItsOwnContractOnly) {
    const TListStandardTV plans;
    TFormRegistry registry;
    RegisterDeviceForms(registry, plans);
    TTestPointForm testPoint;
    testPoint.Name = QStringLiteral("TP1");
    std::unique_ptr<TFormSession> session = registry.Open(testPoint);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->Dialog().objectName(), QStringLiteral("Tfm_params_testpoint"));

    // A contract that names the test point's form but is of another type.
    struct TImpostor : TFormContract<TImpostor> {
        QString FormName() const override { return FormNames::ParamsTestPoint; }
    } impostor;
    EXPECT_FALSE(registry.Open(impostor));
    struct TUnknown : TFormContract<TUnknown> {
        QString FormName() const override { return QStringLiteral("Tfm_nessuno"); }
    } unknown;
    EXPECT_FALSE(registry.Open(unknown));
}

} // namespace

namespace {

TEST(QtUIServices, AFormShownModallyAnswersItsContractAnUnknownOneIsRefused) {
    const TListStandardTV plans;
    TFormRegistry registry;
    RegisterDeviceForms(registry, plans);
    TQtUIServices services(registry);

    TTestPointForm testPoint;
    testPoint.Name = QStringLiteral("TP1");
    OnNextModal([](QWidget& form) {
        auto* name = form.findChild<QLineEdit*>(QStringLiteral("EditNome"));
        ASSERT_NE(name, nullptr);
        name->setText(QString());
        QTest::keyClicks(name, QStringLiteral("Cucina"));
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    });
    EXPECT_EQ(services.ShowForm(testPoint), ModalResultOk);
    EXPECT_EQ(testPoint.Name, QStringLiteral("Cucina"));

    // Closed by the title bar: cancelled.
    OnNextModal([](QWidget& form) { form.close(); });
    EXPECT_EQ(services.ShowForm(testPoint), ModalResultCancel);

    // A form without a dialog (its work has not come yet): cancelled, nothing shows, nothing
    // changes.
    struct TUnknown : TFormContract<TUnknown> {
        QString FormName() const override { return QStringLiteral("Tfm_nessuno"); }
    } unknown;
    bool shown = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&shown] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = true;
            modal->close();
        }
    });
    watch.start();
    formwarnings::TExpectedFormWarnings warnings;
    EXPECT_EQ(services.ShowForm(unknown), ModalResultCancel);
    // Nor does a contract of another type than its dialog's; both are named on the error output.
    struct TImpostor : TFormContract<TImpostor> {
        QString FormName() const override { return FormNames::ParamsTestPoint; }
    } impostor;
    EXPECT_EQ(services.ShowForm(impostor), ModalResultCancel);
    watch.stop();
    EXPECT_FALSE(shown);
    EXPECT_EQ(warnings.Warnings,
              (QStringList{UnshownFormWarning("Tfm_nessuno", TUnshownForm::NoDialog),
                           UnshownFormWarning("Tfm_params_testpoint", TUnshownForm::OtherContract)}));
    EXPECT_TRUE(warnings.Warnings[0].startsWith(QLatin1String("Form \"Tfm_nessuno\" has no dialog")));
}

TEST(QtUIServices, AMessageBoxNamesOkAndCancelAsTheProgramsTextsDo) {
    TFormRegistry registry;
    TQtUIServices services(registry);
    QStringList texts;
    OnNextModal([&texts](QWidget& box) {
        for (const QAbstractButton* button : box.findChildren<QAbstractButton*>())
            texts << button->text();
        box.close();
    });
    // Closed by the title bar: the Cancel it offers.
    EXPECT_EQ(services.MessageBox(TMsgKind::Confirmation, QString(), QStringLiteral("?"), TMsgButtons::OkCancel),
              TMsgResult::Cancel);
    EXPECT_TRUE(texts.contains(QStringLiteral("OK"))) << texts.join(u',').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Annulla"))) << texts.join(u',').toStdString();
}

// A message box or a file dialog asked for while a modal window is open (the print dialog of a
// preview) stands over that window, so that closing it gives the focus back there; with none
// open it stands over the services' parent (the main window).
TEST(QtUIServices, AMessageOrAFileDialogStandsOverTheModalWindowOpen) {
    TFormRegistry registry;
    QWidget main;
    TQtUIServices services(registry, &main);
    QWidget modal;
    modal.setWindowModality(Qt::ApplicationModal);
    TFileRequest file;
    const std::pair<const char*, std::function<void()>> asks[] = {
        {"message box",
         [&] { services.MessageBox(TMsgKind::Warning, QString(), QStringLiteral("!"), TMsgButtons::Ok); }},
        {"open dialog", [&] { services.OpenFileDialog(file); }},
        {"save dialog", [&] { services.SaveFileDialog(file); }},
    };
    for (const bool modalOpen : {true, false}) {
        modal.setVisible(modalOpen);
        for (const auto& [name, ask] : asks) {
            SCOPED_TRACE(std::string(name) + (modalOpen ? " under a modal" : " alone"));
            QWidget* over = nullptr;
            OnNextModal([&over](QWidget& dialog) {
                over = dialog.parentWidget();
                dialog.close();
            });
            ask();
            EXPECT_EQ(over, modalOpen ? &modal : &main);
        }
    }
}

// A progress window shown while the work goes on is hidden under every modal the services
// show and comes back when it closes; any other window stays; a progress window that went
// meanwhile is not brought back.
TEST(QtUIServices, NoProgressWindowStandsOverAModal) {
    const TListStandardTV plans;
    TFormRegistry registry;
    RegisterDeviceForms(registry, plans);
    TQtUIServices services(registry);
    TTestPointForm testPoint;
    testPoint.Name = QStringLiteral("TP1");
    QString text = QStringLiteral("x");
    TFileRequest file;
    const std::pair<const char*, std::function<void()>> modals[] = {
        {"message box",
         [&] { services.MessageBox(TMsgKind::Error, QString(), QStringLiteral("!"), TMsgButtons::Ok); }},
        {"message dialog", [&] { services.MessageDialog(TMessageDialog{}); }},
        {"input box", [&] { services.InputBox(QString(), QStringLiteral("?"), text); }},
        {"form", [&] { services.ShowForm(testPoint); }},
        {"file dialog", [&] { services.OpenFileDialog(file); }},
    };
    for (const auto& [name, show] : modals) {
        SCOPED_TRACE(name);
        QWidget other;
        other.show();
        auto progress = std::make_unique<QWidget>(nullptr, Qt::Tool);
        MarkProgressWindow(*progress);
        progress->show();
        bool progressShown = true, otherShown = false, modalShown = false;
        OnNextModal([&](QWidget& modal) {
            modalShown = true;
            progressShown = progress->isVisible();
            otherShown = other.isVisible();
            modal.close();
        });
        show();
        EXPECT_TRUE(modalShown);
        EXPECT_FALSE(progressShown);
        EXPECT_TRUE(otherShown);
        EXPECT_TRUE(progress->isVisible());

        // The work ended under the modal: its window stays hidden, or gone.
        OnNextModal([&](QWidget& modal) {
            EndProgressWindow(*progress);
            progress->hide();
            modal.close();
        });
        show();
        EXPECT_FALSE(progress->isVisible());
        progress->show();
        OnNextModal([&](QWidget& modal) {
            progress.reset();
            modal.close();
        });
        show();
        EXPECT_EQ(progress, nullptr);
    }
}

// A file dialog opens where the request says, else in the proposed file's folder, else in the
// documents' folder (the open project's): never in the folder the program started in.
TEST(QtUIServices, FileDialogsOpenInTheRequestsOrTheDocumentsFolder) {
    TFormRegistry registry;
    TQtUIServices services(registry);
    QTemporaryDir documents, asked, other;
    ASSERT_TRUE(documents.isValid() && asked.isValid() && other.isValid());
    services.SetDocumentsFolder(documents.path());
    const QString proposedElsewhere = QDir(other.path()).filePath(QStringLiteral("b.qmx"));
    const struct {
        const char* Name;
        QString InitialDir;
        QString FileName;
        QString Expected;
    } cases[] = {
        {"nothing named", QString(), QString(), documents.path()},
        {"a proposed name alone", QString(), QStringLiteral("Schema.qmx"), documents.path()},
        {"a proposed file with its folder", QString(), proposedElsewhere, other.path()},
        {"a folder asked for", asked.path(), proposedElsewhere, asked.path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const bool save : {false, true}) {
            TFileRequest request;
            request.Filter = QStringLiteral("Ondaschema Schema (*.qmx)|*.qmx");
            request.InitialDir = c.InitialDir;
            request.FileName = c.FileName;
            QString shown;
            OnNextModal([&shown](QWidget& dialog) {
                if (auto* files = qobject_cast<QFileDialog*>(&dialog))
                    shown = files->directory().absolutePath();
                dialog.close();
            });
            EXPECT_FALSE(save ? services.SaveFileDialog(request) : services.OpenFileDialog(request));
            EXPECT_EQ(shown, QDir(c.Expected).absolutePath()) << (save ? "save" : "open");
        }
    }
}

} // namespace
