// The program's preview window offscreen, opened by a report as the engine's previewer: its
// controls and texts, zoom buttons and fields, paging by keys, field and wheel, closing while
// pages are made, the zoom and place it keeps for the next preview, and the window it stands
// over.

#include "FmPrintPreview.h"
#include "PreviewKit.h"
#include "RegisterPrintForms.h"
#include "WidgetEnvironment.h"

#include "FormPlacement.h"
#include "FormRegistry.h"
#include "Impostazioni.h"
#include "PrintEnvironment.h"
#include "PrintPreviewPlugIn.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Gives each test its own settings, printer and configuration folder, with the preview window
// registered. Print does not return while the window is open, so tests hand their steps to Preview
// as a script that runs inside it.
class PrintPreviewWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The old value is kept for TearDown, because the environment variable belongs to the
        // whole process and would otherwise carry over to later tests.
        FOldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", FConfig.path().toLocal8Bit());
        // A fixed resolution keeps sizes and zooms from depending on the machine that runs the
        // tests.
        rpSetScreenPixelsPerInch(96);
        RegisterScreenDeviceClass();
        FPrinting.Environment.Settings = &FSettings;
        RegisterPrintPreview(FPrinting.Environment);
    }
    void TearDown() override {
        // The registration is global while the environment it was given is a member of this
        // fixture, so it has to go before the fixture is destroyed.
        UnregisterPrintPreview();
        rpSetScreenPixelsPerInch(0);
        qputenv("XDG_CONFIG_HOME", FOldConfig);
    }

    // Previews the report; the script runs in the open window's event loop and leaves the
    // window open or closed. A window still open after it is closed with Escape.
    void Preview(TPreviewReport& report, const std::function<void(Tfm_PrintPreview&)>& script) {
        bool ran = false;
        // Queued before Print, because Print blocks: the timer fires once the window's event loop
        // runs. The ASSERT leaves only this lambda, so ran stays false and the check after Print
        // fails as well.
        QTimer::singleShot(0, [&] {
            Tfm_PrintPreview* form = OpenWindow();
            ASSERT_NE(form, nullptr);
            ran = true;
            script(*form);
            if (form->IsOpen()) QTest::keyClick(form, Qt::Key_Escape);
        });
        // A window that never closes ends the test instead of hanging it.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            ADD_FAILURE() << "the preview did not close";
            QCoreApplication::exit(1);
        });
        watchdog.start(10000);
        report.Print();
        EXPECT_TRUE(ran);
        EXPECT_EQ(OpenWindow(), nullptr) << "the preview is still open";
    }
    // Looks among the visible top-level windows, as the report creates the preview itself and
    // hands out no pointer to it. Null means that none is open.
    static Tfm_PrintPreview* OpenWindow() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<Tfm_PrintPreview*>(widget); form && form->isVisible()) return form;
        return nullptr;
    }
    template <class T = QToolButton>
    static T* Control(QWidget& form, const char* name) {
        // Searches children at any depth. The template argument has to fit the control's real
        // class, or findChild does not find it.
        T* control = form.findChild<T*>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // Types the text into the field and presses Enter.
    static void Enter(QWidget& form, const char* field, const QString& text) {
        auto* edit = Control<QLineEdit>(form, field);
        edit->setFocus();
        edit->selectAll();
        // Clears the field as a separate step, so that an empty text also works: nothing is typed
        // then, and Enter confirms a blank field.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Waits for the window to close, the events running.
    static bool ClosesSoon(Tfm_PrintPreview& form) {
        // Needed where a close is only carried out later, once the making of pages has unwound. It
        // gives up after two seconds and reports whether the window has gone.
        QElapsedTimer timer;
        timer.start();
        while (form.isVisible() && timer.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !form.isVisible();
    }

    QTemporaryDir FConfig;
    QByteArray FOldConfig;
    TListValuta FCurrencies;
    // Built from FCurrencies, which therefore has to be declared above it.
    TImpostazioniGenerali FSettings{FCurrencies};
    // A report printer over one A4 printer.
    struct TPrinting {
        // The order of the members matters: the printer is built from the list, and the
        // environment takes the addresses of the printer and of Saved. Destruction runs the other
        // way, so the environment goes first.
        std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4});
        TrpPrinter Printer{*Printers};
        std::optional<TrpDevMode> Saved;
        TPrintEnvironment Environment{*Printers, &Printer, &Saved};
    } FPrinting;
};

// The page shown, the state of the four paging buttons and the page field, compared as one value
// so that a button left in the wrong state cannot be overlooked.
struct TPaging {
    int Shown;
    bool First, Prior, Next, Last;
    QString Field;
    friend bool operator==(const TPaging&, const TPaging&) = default;
};

// Found by GoogleTest when a comparison fails; it prints the fields by name.
std::ostream& operator<<(std::ostream& out, const TPaging& p) {
    return out << "page " << p.Shown << " first " << p.First << " prior " << p.Prior << " next " << p.Next << " last "
               << p.Last << " field " << p.Field.toStdString();
}

// Reads the widgets themselves, not just the viewer, so the test sees what the user sees. The page
// text is trimmed because only the number matters.
TPaging Paging(Tfm_PrintPreview& form) {
    auto button = [&](const char* name) { return form.findChild<QToolButton*>(QLatin1String(name))->isEnabled(); };
    return {form.Viewer().AbsolutePageNo(), button("spbPreviewFirst"), button("spbPreviewPrior"),
            button("spbPreviewNext"), button("spbPreviewLast"),
            form.findChild<QLineEdit*>(QStringLiteral("mskPreviewPage"))->text().trimmed()};
}

TEST_F(PrintPreviewWindow, TheReportOpensTheProgramsWindowWithItsControlsAndTexts) {
    TPreviewReport report(*FPrinting.Printers, 3);
    Preview(report, [&](Tfm_PrintPreview& form) {
        EXPECT_EQ(form.objectName(), "Tfm_PrintPreview");
        EXPECT_TRUE(form.windowTitle().startsWith("Ondaschema "));
        EXPECT_TRUE(form.isModal());
        for (const char* name : {"Bevel1", "pnlPreviewBar", "pnlStandardButtons", "Panel1", "rpViewer1", "StatusBar"})
            EXPECT_NE(form.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
        struct THint {
            const char* Button;
            const char* Hint;
        };
        for (const THint& h : {THint{"PrintButton", "Stampa"}, THint{"SearchButton", "Search Data"},
                               THint{"WholeButton", "Pagina Intera"}, THint{"WidthButton", "Larghezza della Pagina"},
                               THint{"PercentButton", "Dimensioni Reali"}, THint{"spbPreviewFirst", "Prima pagina"},
                               THint{"spbPreviewPrior", "Pagina precedente"},
                               THint{"spbPreviewNext", "Pagina successiva"}, THint{"spbPreviewLast", "Ultima pagina"},
                               THint{"CloseButton", "Chiudi"}})
            EXPECT_EQ(Control(form, h.Button)->toolTip(), h.Hint) << h.Button;
        EXPECT_EQ(Control(form, "CloseButton")->text(), "Chiudi");
        for (const char* glyph : {"PrintButton", "WholeButton", "ZoomIn", "ZoomOut", "spbPreviewNext"})
            EXPECT_FALSE(Control(form, glyph)->icon().isNull()) << glyph;
        // The report shows no search dialog: no search button.
        EXPECT_FALSE(Control(form, "SearchButton")->isVisible());
        // On page 1 of 3 there is nothing to go back to, so First and Prior are disabled while
        // Next and Last are enabled.
        EXPECT_EQ(Paging(form), (TPaging{1, false, false, true, true, "1"}));
        EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("StatusText"))->text(), form.Viewer().Status());
        EXPECT_FALSE(form.Viewer().Status().isEmpty());
    });
}

TEST_F(PrintPreviewWindow, ZoomButtonsAndFields) {
    // A status of 0 opens the preview at page width, as the first check below confirms; the other
    // tests show 1 for the whole page and 3 for a typed percentage.
    FSettings.PrintPreviewStatus = 0;
    TPreviewReport report(*FPrinting.Printers, 2);
    Preview(report, [&](Tfm_PrintPreview& form) {
        TrpViewer& viewer = form.Viewer();
        // The buttons in the order whole page, page width, real size. At most one is down, and
        // none after a free zoom.
        auto down = [&] {
            return std::array<bool, 3>{Control(form, "WholeButton")->isChecked(),
                                       Control(form, "WidthButton")->isChecked(),
                                       Control(form, "PercentButton")->isChecked()};
        };
        auto field = [&] { return Control<QLineEdit>(form, "mskPreviewPercentage")->text().remove('%').trimmed(); };
        EXPECT_EQ(viewer.ZoomSetting(), zsPageWidth);
        EXPECT_EQ(down(), (std::array<bool, 3>{false, true, false}));

        Control(form, "PercentButton")->click();
        EXPECT_EQ(down(), (std::array<bool, 3>{false, false, true}));
        EXPECT_EQ(field(), "100");
        // Zoom in enlarges, zoom out shrinks; the zoom buttons go up.
        Control(form, "ZoomIn")->click();
        EXPECT_EQ(viewer.ZoomPercentage(), 115);
        EXPECT_EQ(field(), "115");
        EXPECT_EQ(down(), (std::array<bool, 3>{false, false, false}));
        Control(form, "ZoomOut")->click();
        // Zooming out does not undo zooming in. From 100 the step up gives 115; 15 percent less
        // than 115 is 97.75, expected here as 98 and not as 100.
        EXPECT_EQ(viewer.ZoomPercentage(), 98);

        struct TTyped {
            const char* Text;
            int Zoom;
        };
        // Typed zooms are held between 25 and 250: 300 becomes 250 and 10 becomes 25. An empty
        // field gives 100, and 140 lies inside the range and stays.
        for (const TTyped& t : {TTyped{"300", 250}, TTyped{"10", 25}, TTyped{"", 100}, TTyped{"140", 140}}) {
            Enter(form, "mskPreviewPercentage", QLatin1String(t.Text));
            EXPECT_EQ(viewer.ZoomPercentage(), t.Zoom) << t.Text;
            EXPECT_EQ(viewer.ZoomSetting(), zsPercentage) << t.Text;
            EXPECT_EQ(field(), QString::number(t.Zoom)) << t.Text;
        }
        Control(form, "WholeButton")->click();
        EXPECT_EQ(viewer.ZoomSetting(), zsWholePage);
        EXPECT_EQ(down(), (std::array<bool, 3>{true, false, false}));
        // In whole-page mode the percentage follows from the window's size, so the test compares
        // with the viewer's own calculation and not with a fixed number.
        EXPECT_EQ(field(), QString::number(viewer.CalculatedZoom()));
    });
}

TEST_F(PrintPreviewWindow, PagingByKeysButtonsFieldAndWheel) {
    FSettings.PrintPreviewStatus = 1; // whole page: no scrolling within a page
    TPreviewReport report(*FPrinting.Printers, 5);
    Preview(report, [&](Tfm_PrintPreview& form) {
        // Starts with a jump to the end, so the last page's state is checked first: on page 5 of 5
        // Next and Last are disabled.
        QTest::keyClick(&form, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(Paging(form), (TPaging{5, true, true, false, false, "5"}));
        QTest::keyClick(&form, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(Paging(form), (TPaging{1, false, false, true, true, "1"}));
        Control(form, "spbPreviewNext")->click();
        EXPECT_EQ(form.Viewer().AbsolutePageNo(), 2);
        QTest::keyClick(&form, Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(form.Viewer().AbsolutePageNo(), 3);

        // The page typed; a blank does nothing.
        Enter(form, "mskPreviewPage", QStringLiteral("4"));
        EXPECT_EQ(Paging(form), (TPaging{4, true, true, true, true, "4"}));
        Enter(form, "mskPreviewPage", QString());
        EXPECT_EQ(form.Viewer().AbsolutePageNo(), 4);
        // The window's keys work in the field too.
        QTest::keyClick(Control<QLineEdit>(form, "mskPreviewPage"), Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(form.Viewer().AbsolutePageNo(), 1);

        // A wheel notch down on a whole page turns to the next page, up to the prior one.
        QWidget* area = form.findChild<QScrollArea*>(QStringLiteral("ScrollBox"))->viewport();
        // Sends the event straight to the viewport, where a scroll area receives its wheel events.
        // Qt counts 120 units for one notch, negative when turning towards the user.
        auto wheel = [&](int delta) {
            const QPointF at(area->width() / 2.0, area->height() / 2.0);
            QWheelEvent event(at, area->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(area, &event);
        };
        wheel(-120);
        EXPECT_EQ(form.Viewer().AbsolutePageNo(), 2);
        wheel(60); // half a notch: nothing yet
        EXPECT_EQ(form.Viewer().AbsolutePageNo(), 2);
        // The two halves add up, 60 and 60 making one full notch, so the page turns back from 2 to
        // 1 only now.
        wheel(60);
        EXPECT_EQ(form.Viewer().AbsolutePageNo(), 1);
    });
}

TEST_F(PrintPreviewWindow, ACloseWhilePagesAreMadeCancelsThemThenCloses) {
    // Every way to close: the close button, Escape, the window's own close.
    const std::vector<std::pair<const char*, std::function<void(Tfm_PrintPreview&)>>> closes = {
        {"close button", [](Tfm_PrintPreview& form) { form.findChild<QToolButton*>("CloseButton")->click(); }},
        {"Escape", [](Tfm_PrintPreview& form) { QTest::keyClick(&form, Qt::Key_Escape); }},
        {"window", [](Tfm_PrintPreview& form) { form.close(); }},
    };
    // Not a structured binding: the lambdas below use both, which clang before 16 does not let a
    // lambda capture of a binding.
    for (const auto& entry : closes) {
        const char* const how = entry.first;
        const std::function<void(Tfm_PrintPreview&)>& close = entry.second;
        // Forty pages leave plenty still to be made when the close comes at page 10.
        TPreviewReport report(*FPrinting.Printers, 40);
        Tfm_PrintPreview* open = nullptr;
        bool openAfterClose = false;
        QString closeCaption;
        report.WhileMaking = [&](int page) {
            // Pages may be made before the script has set open, so the pointer is tested as well
            // as the page number.
            if (page != 10 || !open) return;
            // Read at this moment because the caption is Annulla only while pages are being made.
            // It is compared after the preview has ended.
            closeCaption = open->findChild<QToolButton*>("CloseButton")->text();
            close(*open);
            // The window must still be there right after the request, since the code making the
            // pages is still running beneath this call; the close may only follow once that has
            // returned.
            openAfterClose = open->isVisible();
        };
        Preview(report, [&](Tfm_PrintPreview& form) {
            open = &form;
            // Going to the last page makes the report produce the pages up to it, which leads to
            // page 10 and the close above. The pointer has to be set before this key.
            QTest::keyClick(&form, Qt::Key_End, Qt::ControlModifier);
            EXPECT_TRUE(ClosesSoon(form)) << how;
        });
        EXPECT_EQ(closeCaption, "Annulla") << how;
        EXPECT_TRUE(openAfterClose) << how << ": closed under the making";
        // Fewer than 40 pages made shows that the close stopped the work and did not just wait for
        // its end.
        EXPECT_LT(report.PagesMade, 40) << how << ": not cancelled";
    }

    // Closed while the first page is made: the window closes as soon as the start has unwound.
    TPreviewReport report(*FPrinting.Printers, 3);
    report.WhileMaking = [&](int page) {
        // The window is looked up here because the script that would supply it may not have
        // started yet when page 1 is made.
        if (Tfm_PrintPreview* form = OpenWindow(); form && page == 1) QTest::keyClick(form, Qt::Key_Escape);
    };
    Preview(report, [&](Tfm_PrintPreview& form) { EXPECT_TRUE(ClosesSoon(form)); });
}

TEST_F(PrintPreviewWindow, TheZoomAndPlaceOfTheLastPreviewComeBack) {
    FSettings.PrintPreviewStatus = 0;
    TWindowRect stored;
    TPreviewReport report(*FPrinting.Printers, 2);
    Preview(report, [&](Tfm_PrintPreview& form) {
        Control(form, "WholeButton")->click();
        form.setGeometry(40, 50, 500, 420);
        // Lets the new geometry take effect before it is read back as the place to be remembered.
        QCoreApplication::processEvents();
        stored = TQtFormPlacement(form).NormalBounds();
        // Closes inside the script so that the next line can check it: with no pages being made,
        // Escape hides the window at once. Preview then finds it closed and sends no second
        // Escape.
        QTest::keyClick(&form, Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible());
    });
    EXPECT_EQ(FSettings.PrintPreviewStatus, 1);
    EXPECT_EQ(stored, (TWindowRect{40, 50, 500, 420}));

    // Printing again opens the preview anew, so what it shows must come from what was stored. The
    // zoom typed at the end replaces the whole-page choice, giving status 3 with 180 percent.
    Preview(report, [&](Tfm_PrintPreview& form) {
        EXPECT_EQ(form.Viewer().ZoomSetting(), zsWholePage);
        EXPECT_TRUE(Control(form, "WholeButton")->isChecked());
        EXPECT_EQ(TQtFormPlacement(form).NormalBounds(), stored);
        Enter(form, "mskPreviewPercentage", QStringLiteral("180"));
    });
    EXPECT_EQ(FSettings.PrintPreviewStatus, 3);
    EXPECT_EQ(FSettings.PrintPreviewZoom, 180);
}

// Opened from a modal window (the print form), the preview is a window of that one: the desktop
// keeps it in front of it, also when a dialog opened from the preview gives the focus back.
TEST_F(PrintPreviewWindow, ThePreviewIsAWindowOfTheFormThatOpenedIt) {
    QWidget form;
    form.setWindowModality(Qt::ApplicationModal);
    form.show();
    // Makes sure the form really is the active modal window first, as the checks on the preview
    // mean nothing without it.
    ASSERT_EQ(QApplication::activeModalWidget(), &form);
    TPreviewReport report(*FPrinting.Printers, 1);
    Preview(report, [&](Tfm_PrintPreview& preview) {
        ASSERT_NE(preview.windowHandle(), nullptr);
        // The transient parent links the two native windows for stacking only. Without a QWidget
        // parent, destroying the form does not delete the preview.
        EXPECT_EQ(preview.windowHandle()->transientParent(), form.windowHandle());
        EXPECT_EQ(preview.parentWidget(), nullptr) << "the form does not own the preview";
    });
}

TEST_F(PrintPreviewWindow, RegisteredAsTheEnginesPreviewerAndPreviewPlugIn) {
    // SetUp has already registered the preview, so it is removed first to see the engine's own
    // class, and the change after RegisterPrintForms can then be put down to that call.
    UnregisterPrintPreview();
    EXPECT_EQ(TrpPreviewPlugIn::CreatePreview()->ClassName(), "TrpPreview");
    TFormRegistry registry;
    RegisterPrintForms(registry, FPrinting.Environment);
    EXPECT_EQ(TrpPreviewPlugIn::CreatePreview()->ClassName(), "TmyPreviewPlugIn");
    std::unique_ptr<TrpCustomPreviewer> previewer = CreateReportForm<TrpCustomPreviewer>(TrpFormKind::Previewer);
    EXPECT_NE(dynamic_cast<Tfm_PrintPreview*>(previewer.get()), nullptr);
    // TearDown makes the same call again after this, so unregistering has to work when nothing is
    // registered any more.
    UnregisterPrintPreview();
    EXPECT_FALSE(GetFormClass(TrpFormKind::Previewer));
    EXPECT_EQ(TrpPreviewPlugIn::CreatePreview()->ClassName(), "TrpPreview");
}

} // namespace
