// The preview's controller, its window model and the outline viewer, without widgets: a
// report previewed through the form registry as the producer does it, driven by keys, edits,
// buttons and the wheel, its controls' state read as tables.

#include "Archive.h"
#include "EngineTexts.h"
#include "OutputReflection.h"
#include "PreviewController.h"
#include "PreviewKit.h"
#include "PrintPreviewModel.h"
#include "ReportErrors.h"
#include "SearchPreview.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <Qt>

namespace {

// The engine's preview window as the Qt window runs it, with a script in place of the user.
class TScriptedPreviewer : public TrpCustomPreviewer {
public:
    void ShowModalAndStart(std::function<void()> start) override {
        Model.OnCloseNow = [this] { ++CloseRequests; };
        Model.Controller().Viewer().Resize(800, 600);
        Model.AttachReport(Report);
        Model.Start(start);
        if (Script) Script(*this);
        Model.Finish();
    }
    void Show() override {}
    TrpPreview& Preview() { return static_cast<TrpPreview&>(Model.Controller()); }

    TrpPrintPreviewModel Model;
    int CloseRequests = 0;
    static inline std::function<void(TScriptedPreviewer&)> Script;
};

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        rpSetScreenPixelsPerInch(96);
        RegisterScreenDeviceClass();
        RegisterFormClass(TrpFormKind::Previewer, [] { return std::make_unique<TScriptedPreviewer>(); });
    }
    void TearDown() override {
        TScriptedPreviewer::Script = nullptr;
        UnregisterFormClass(TrpFormKind::Previewer);
        TrpPreviewPlugIn::UnRegister();
        TrpPreviewPlugIn::UnRegisterSearchPreview();
        rpSetScreenPixelsPerInch(0);
    }
    // Previews a report of pageCount pages and runs the script while the preview is open.
    void Preview(TPreviewReport& report, std::function<void(TScriptedPreviewer&)> script) {
        TScriptedPreviewer::Script = std::move(script);
        report.Print();
    }
    std::unique_ptr<TFakePrinterList> FPrinters = OnePrinter({PaperA4});
};

struct TButtons {
    bool First, Prior, Next, Last;
};

TButtons PageButtons(const TrpPreview& preview) {
    return {preview.Buttons[paFirstPage].Enabled, preview.Buttons[paPriorPage].Enabled,
            preview.Buttons[paNextPage].Enabled, preview.Buttons[paLastPage].Enabled};
}

TEST_F(PreviewTest, TheRegistryGivesTheStandardControllerUnlessAnotherIsRegistered) {
    EXPECT_NE(dynamic_cast<TrpPreview*>(TrpPreviewPlugIn::CreatePreview().get()), nullptr);
    struct TOther : TrpPreview {
        QString ClassName() const override { return QStringLiteral("TOther"); }
    };
    TrpPreviewPlugIn::Register([](TrpViewer*) { return std::make_unique<TOther>(); });
    EXPECT_EQ(TrpPreviewPlugIn::CreatePreview()->ClassName(), "TOther");
    TrpPreviewPlugIn::UnRegister();
    EXPECT_EQ(TrpPreviewPlugIn::CreatePreview()->ClassName(), "TrpPreview");
    // No search preview is registered: none is made, even for a report that allows search.
    TrpPreview preview;
    EXPECT_EQ(preview.GetSearchPreview(), nullptr);
}

TEST_F(PreviewTest, PagingKeysAndButtonsFollowThePageShown) {
    TPreviewReport report(*FPrinters, 5);
    Preview(report, [](TScriptedPreviewer& form) {
        TrpPreview& preview = form.Preview();
        TrpViewer& viewer = preview.Viewer();
        ASSERT_EQ(viewer.AbsolutePageNo(), 1);
        EXPECT_EQ(preview.PageEditText, "1");
        EXPECT_EQ(PageButtons(preview).First, false);
        EXPECT_EQ(PageButtons(preview).Next, true);

        // Ctrl+End shows the last page; next on the last page does nothing.
        EXPECT_TRUE(preview.ControlKeyDown(Qt::Key_End, true));
        EXPECT_EQ(viewer.AbsolutePageNo(), 5);
        EXPECT_EQ(preview.PageEditText, "5");
        const TButtons last = PageButtons(preview);
        EXPECT_TRUE(last.First && last.Prior && !last.Next && !last.Last);
        preview.ToolButtonClick(paNextPage);
        EXPECT_EQ(viewer.AbsolutePageNo(), 5);

        // End without Ctrl does nothing; Ctrl+Page Up is the prior page, Ctrl+Home the first.
        EXPECT_FALSE(preview.ControlKeyDown(Qt::Key_End, false));
        preview.ControlKeyDown(Qt::Key_PageUp, true);
        EXPECT_EQ(viewer.AbsolutePageNo(), 4);
        preview.ControlKeyDown(Qt::Key_Home, true);
        EXPECT_EQ(viewer.AbsolutePageNo(), 1);
        preview.ToolButtonClick(paPriorPage);
        EXPECT_EQ(viewer.AbsolutePageNo(), 1);
    });
}

TEST_F(PreviewTest, PageAndZoomEdits) {
    TPreviewReport report(*FPrinters, 5);
    Preview(report, [](TScriptedPreviewer& form) {
        TrpPreview& preview = form.Preview();
        TrpViewer& viewer = preview.Viewer();
        struct TCase {
            const char* Typed;
            int Page;
        };
        // An empty or non-numeric page number is ignored.
        for (const TCase& c : {TCase{"3", 3}, TCase{"", 3}, TCase{"x2", 3}, TCase{" 4 ", 4}, TCase{"0", 4}}) {
            preview.PageEditText = QString::fromUtf8(c.Typed);
            preview.PageEditKeyPress(Qt::Key_Return);
            EXPECT_EQ(viewer.AbsolutePageNo(), c.Page) << c.Typed;
        }
        // A key other than Enter does nothing.
        preview.PageEditText = QStringLiteral("1");
        preview.PageEditKeyPress(Qt::Key_1);
        EXPECT_EQ(viewer.AbsolutePageNo(), 4);

        struct TZoom {
            const char* Typed;
            int Zoom;
        };
        for (const TZoom& z : {TZoom{"", 100}, TZoom{"300 %", 250}, TZoom{"10", 25}, TZoom{"abc", 100}, TZoom{"75 %", 75}}) {
            preview.ZoomEditText = QString::fromUtf8(z.Typed);
            preview.ZoomEditKeyPress(Qt::Key_Enter);
            EXPECT_EQ(viewer.CalculatedZoom(), z.Zoom) << z.Typed;
            EXPECT_EQ(preview.ZoomEditText, QStringLiteral("%1 %").arg(z.Zoom));
        }
        EXPECT_FALSE(preview.Buttons[paWholePage].Down);

        preview.ToolButtonClick(pa100Percent);
        EXPECT_TRUE(preview.Buttons[pa100Percent].Down);
        EXPECT_FALSE(preview.Buttons[paWholePage].Down);
        EXPECT_EQ(preview.ZoomEditText, "100 %");
    });
}

TEST_F(PreviewTest, WheelAndScrollKeys) {
    TPreviewReport report(*FPrinters, 2);
    Preview(report, [](TScriptedPreviewer& form) {
        TrpPreview& preview = form.Preview();
        TrpViewer& viewer = preview.Viewer();
        preview.ToolButtonClick(pa100Percent);
        TrpScrollBoxState& box = viewer.ScrollBox();
        ASSERT_GT(box.VertRange, box.Height);
        // A notch of 120 scrolls 24 pixels whatever the zoom; up again at the top stays at 0.
        preview.KeySinkMouseWheel(-120);
        EXPECT_EQ(box.VertPosition, 24);
        preview.KeySinkMouseWheel(-240);
        EXPECT_EQ(box.VertPosition, 72);
        preview.KeySinkMouseWheel(360);
        EXPECT_EQ(box.VertPosition, 0);
        // Page Down scrolls by the box's height; Down with Ctrl does nothing.
        const int pageDown = std::min(box.Height, box.VertRange - box.Height);
        preview.ControlKeyDown(Qt::Key_PageDown, false);
        EXPECT_EQ(box.VertPosition, pageDown);
        EXPECT_FALSE(preview.ControlKeyDown(Qt::Key_Down, true));
        EXPECT_EQ(box.VertPosition, pageDown);
        EXPECT_EQ(viewer.AbsolutePageNo(), 1);
        // Enter typed into the key sink is swallowed.
        EXPECT_TRUE(preview.KeySinkKeyPress(Qt::Key_Return));
        EXPECT_FALSE(preview.KeySinkKeyPress(Qt::Key_A));
    });
}

TEST_F(PreviewTest, EscapeAndTheCloseButtonCloseWhenIdle) {
    TPreviewReport report(*FPrinters, 2);
    Preview(report, [](TScriptedPreviewer& form) {
        TrpPreview& preview = form.Preview();
        EXPECT_EQ(preview.CloseCaption, GetEngineMessage(6));
        EXPECT_TRUE(preview.ControlKeyDown(Qt::Key_Escape, false));
        EXPECT_EQ(form.CloseRequests, 1);
        preview.ToolButtonClick(paCancel);
        EXPECT_EQ(form.CloseRequests, 2);
        EXPECT_TRUE(form.Model.MayCloseNow());
    });
}

TEST_F(PreviewTest, WhilePagesAreMadeEveryCloseOnlyCancelsAndTheCloseFollows) {
    TPreviewReport report(*FPrinters, 6);
    struct TSeen {
        QString Caption;
        bool EditsEnabled = true;
        bool MayClose = true;
        int RequestsWhileBusy = -1;
    } seen;
    TScriptedPreviewer* open = nullptr;
    report.WhileMaking = [&](int number) {
        if (number != 4 || !open) return;
        TScriptedPreviewer& form = *open;
        TrpPreview& preview = form.Preview();
        seen.Caption = preview.CloseCaption;
        seen.EditsEnabled = preview.EditsEnabled;
        // The close button, Escape and the window's close: each only cancels.
        preview.ToolButtonClick(paCancel);
        preview.ControlKeyDown(Qt::Key_Escape, false);
        EXPECT_FALSE(form.Model.RequestClose());
        seen.MayClose = form.Model.MayCloseNow();
        seen.RequestsWhileBusy = form.CloseRequests;
        EXPECT_TRUE(form.Model.ClosePending());
    };
    Preview(report, [&](TScriptedPreviewer& form) {
        open = &form;
        TrpPreview& preview = form.Preview();
        preview.ControlKeyDown(Qt::Key_End, true);
        EXPECT_EQ(seen.Caption, GetEngineMessage(5));
        EXPECT_FALSE(seen.EditsEnabled);
        EXPECT_FALSE(seen.MayClose);
        // The window was asked once to close when the making allows it.
        EXPECT_EQ(seen.RequestsWhileBusy, 1);
        // The making stopped at page 4; once it unwound the window is asked to close.
        EXPECT_TRUE(report.PrintCancelled());
        EXPECT_EQ(report.PagesMade, 1 + 4);
        EXPECT_TRUE(form.Model.ClosePending());
        EXPECT_TRUE(form.Model.MayCloseNow());
        EXPECT_FALSE(preview.Buttons[paNextPage].Enabled);
        EXPECT_FALSE(preview.PageEditEnabled);
        EXPECT_EQ(preview.CloseCaption, GetEngineMessage(6));
        open = nullptr;
    });
}

TEST_F(PreviewTest, StatusBarGetsItsSecondPanelAndASimpleBarIsRefused) {
    TPreviewReport report(*FPrinters, 2);
    report.TextSearchSettings.Enabled = false;
    Preview(report, [](TScriptedPreviewer& form) {
        const TrpStatusBar& bar = form.Model.StatusBar();
        ASSERT_EQ(bar.PanelCount(), 2);
        EXPECT_EQ(bar.Panels[0].Width, 275);
        EXPECT_TRUE(bar.Panels[0].LeftAligned);
        EXPECT_EQ(form.Preview().SearchPreview(), nullptr);
        EXPECT_FALSE(form.Preview().Buttons[paTextSearch].Visible);
    });

    TrpPreview preview;
    TrpStatusBar simple;
    simple.SimplePanel = true;
    preview.SetStatusBar(&simple);
    try {
        preview.StatusChange();
        FAIL() << "no error";
    } catch (const ESearchError& error) {
        EXPECT_EQ(error.Message(), "TrpCustomPreview.StatusChangeEvent: Must have a non-SimplePanel status bar.");
    }
}

TEST_F(PreviewTest, StatusTextsReachTheFirstPanelWhileBusy) {
    TPreviewReport report(*FPrinters, 3);
    QStringList texts;
    TScriptedPreviewer* open = nullptr;
    report.WhileMaking = [&](int) {
        if (open) texts << open->Model.StatusBar().PanelText(0);
    };
    Preview(report, [&](TScriptedPreviewer& form) {
        open = &form;
        form.Preview().ToolButtonClick(paLastPage);
        open = nullptr;
    });
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_FALSE(texts.back().isEmpty());
}

// ---- The outline

struct TOutlineCase {
    const char* Name;
    bool HasSettings, Enabled, Visible, MakeOutline;
    bool SidePanel;
};

class PreviewOutlineTest : public PreviewTest, public testing::WithParamInterface<TOutlineCase> {};

TEST_P(PreviewOutlineTest, TheSidePanelShowsWhenTheReportAsksForItsOutline) {
    const TOutlineCase& c = GetParam();
    TPreviewReport report(*FPrinters, 3);
    report.HasOutlineSettings = c.HasSettings;
    report.OutlineEnabled = c.Enabled;
    report.OutlineVisible = c.Visible;
    report.MakeOutline = c.MakeOutline;
    bool sidePanel = !c.SidePanel;
    Preview(report, [&](TScriptedPreviewer& form) { sidePanel = form.Preview().SidePanelVisible; });
    EXPECT_EQ(sidePanel, c.SidePanel);
}

const TOutlineCase kOutlineCases[] = {
    {"Wanted", true, true, true, true, true},
    {"NoOutlineSettings", false, true, true, true, false},
    {"NotEnabled", true, false, true, true, false},
    {"NotVisible", true, true, false, true, false},
    {"PagesWithoutOutline", true, true, true, false, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, PreviewOutlineTest, testing::ValuesIn(kOutlineCases),
                         [](const testing::TestParamInfo<TOutlineCase>& info) { return info.param.Name; });

QStringList Captions(const TrpOutlineViewer& outline) {
    QStringList captions;
    for (const TrpOutlineItem& item : outline.Items())
        captions << (item.Parent < 0 ? QString() : QStringLiteral("  ")) + item.Caption;
    return captions;
}

TEST_F(PreviewTest, TheOutlineGrowsWithThePagesAndShowsTheirPages) {
    TPreviewReport report(*FPrinters, 3);
    std::vector<int> visibility;
    Preview(report, [&](TScriptedPreviewer& form) {
        TrpPreview& preview = form.Preview();
        TrpOutlineViewer& outline = preview.OutlineViewer();
        ASSERT_TRUE(outline.OutlineVisible());
        // The outline is not complete yet: an empty entry and "...more..." end it.
        EXPECT_EQ(Captions(outline), QStringList({"Demo", "  Page 1", "", "...more..."}));
        EXPECT_EQ(outline.SelectedItem(), 0);
        ASSERT_EQ(outline.Menu().size(), 3u);
        EXPECT_EQ(outline.Menu()[0].Caption, "Hide Outline");

        preview.ToolButtonClick(paLastPage);
        EXPECT_EQ(Captions(outline), QStringList({"Demo", "  Page 1", "  Page 2", "  Page 3"}));
        EXPECT_TRUE(outline.OutlineComplete());
        EXPECT_EQ(outline.Items()[size_t(outline.SelectedItem())].PageNo, 3);

        // A click on an entry shows its page.
        outline.ItemClicked(2);
        EXPECT_EQ(preview.Viewer().AbsolutePageNo(), 2);
        EXPECT_EQ(preview.PageEditText, "2");

        // Collapse closes the children of the only top-level entry; Expand opens them.
        outline.MenuItemChosen(2);
        EXPECT_TRUE(outline.Items()[0].Expanded);
        EXPECT_FALSE(outline.Items()[1].Expanded);
        outline.MenuItemChosen(1);
        EXPECT_TRUE(outline.Items()[1].Expanded);

        // "Hide Outline" hides it and the side panel; the menu then offers "Show Outline".
        TrpCommunicator listener;
        listener.AcceptEvent(evOutlineVisibilityChange);
        listener.OnEventNotify = [&](TrpCommunicator*, int, TrpParamList* params) {
            visibility.push_back(params->Value(QStringLiteral("Visible")).AsBoolean() ? 1 : 0);
        };
        outline.WalkieTalkie().AddEventNotify(&listener);
        outline.MenuItemChosen(0);
        EXPECT_FALSE(outline.OutlineVisible());
        EXPECT_FALSE(preview.SidePanelVisible);
        EXPECT_EQ(outline.Menu()[0].Caption, "Show Outline");
        EXPECT_FALSE(outline.Menu()[1].Enabled);
        outline.WalkieTalkie().RemoveEventNotify(&listener);
    });
    EXPECT_EQ(visibility, std::vector<int>({0}));
}

// An archive previewed: every page shows the whole outline the archive keeps on its last page,
// complete from the first page on, and the outline works as a report's: the selection follows
// the pages, a click shows the entry's page, collapse and expand.
TEST_F(PreviewTest, AnArchivesPagesShowItsWholeOutline) {
    RegisterReportOutputReflection();
    RegisterArchiveDevice();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("outline.raf"));
    {
        TPreviewReport report(*FPrinters, 4);
        report.SetDeviceType(QStringLiteral("ArchiveFile"));
        report.ArchiveFileName = path;
        report.Print();
    }
    TrpArchiveReader reader(*FPrinters);
    reader.ArchiveFileName = path;
    reader.SetDeviceType(QStringLiteral("Screen"));
    std::vector<int> nodesShown;
    TScriptedPreviewer::Script = [&](TScriptedPreviewer& form) {
        TrpPreview& preview = form.Preview();
        TrpOutlineViewer& outline = preview.OutlineViewer();
        ASSERT_TRUE(outline.OutlineVisible());
        const QStringList whole{"Demo", "  Page 1", "  Page 2", "  Page 3", "  Page 4"};
        EXPECT_TRUE(outline.OutlineComplete());
        for (int page = 1; page <= 4; ++page) {
            if (page > 1) preview.ToolButtonClick(paNextPage);
            const auto* command =
                dynamic_cast<const TrpOutlineDrawCommand*>(preview.Viewer().CurrentPage()->GetOutlineDrawCommand());
            nodesShown.push_back(command && command->RootNode() ? command->RootNode()->AbsoluteChildNodeCount() : -1);
            EXPECT_EQ(Captions(outline), whole);
            EXPECT_EQ(outline.Items()[size_t(outline.SelectedItem())].PageNo, page);
        }
        outline.ItemClicked(2);
        EXPECT_EQ(preview.Viewer().AbsolutePageNo(), 2);
        outline.MenuItemChosen(2);
        EXPECT_FALSE(outline.Items()[1].Expanded);
        outline.MenuItemChosen(1);
        EXPECT_TRUE(outline.Items()[1].Expanded);
    };
    reader.Print();
    EXPECT_EQ(nodesShown, std::vector<int>({5, 5, 5, 5}));
}

// Activated, the window takes the report's document name as its caption when asked to.
TEST_F(PreviewTest, TheCaptionTakesTheDocumentNameWhenAsked) {
    TPreviewReport report(*FPrinters, 1);
    report.PrinterSetup().SetDocumentName(QStringLiteral("Weekly run"));
    QStringList captions;
    Preview(report, [&](TScriptedPreviewer& form) {
        captions << form.Model.Caption() << form.Model.ActivateCaption(true, form.Model.Caption())
                 << form.Model.ActivateCaption(false, QStringLiteral("Kept"));
    });
    EXPECT_EQ(captions, QStringList({"Print Preview", "Weekly run", "Kept"}));
}

// Showing or hiding the outline holds the viewer's reaction to its size: the side panel's change
// resizes the viewer (as the window's layout does) and the page is drawn once, for the new size.
// A size that changes while held and is not drawn for meanwhile is drawn for when released.
TEST_F(PreviewTest, TheViewerDrawsOnceWhileTheOutlineShowsOrHides) {
    TPreviewReport report(*FPrinters, 2);
    Preview(report, [&](TScriptedPreviewer& form) {
        TrpPreview& preview = form.Preview();
        TrpViewer& viewer = preview.Viewer();
        ASSERT_TRUE(preview.SidePanelVisible);
        std::vector<bool> held;
        // The layout moves the viewer's edge when the side panel comes or goes.
        preview.OnControlsChange = [&] {
            const int width = preview.SidePanelVisible ? 675 : 800;
            if (width == viewer.Width()) return;
            held.push_back(viewer.IgnoresSizeChanges());
            viewer.Resize(width, 600);
        };
        viewer.Resize(675, 600); // beside the side panel
        int drawn = 0;
        viewer.OnInvalidate = [&](const QRect& area) { drawn += area.isEmpty() ? 1 : 0; };
        preview.OutlineViewer().MenuItemChosen(0); // "Hide Outline"
        EXPECT_FALSE(preview.SidePanelVisible);
        EXPECT_EQ(drawn, 1);
        EXPECT_EQ(viewer.Width(), 800);
        ASSERT_FALSE(held.empty());
        EXPECT_TRUE(held.front());
        EXPECT_FALSE(viewer.IgnoresSizeChanges());
        const QSize wide = viewer.ScreenDevice().Image().size();
        drawn = 0;
        held.clear();
        preview.SetOutlineVisible(true);
        EXPECT_TRUE(preview.SidePanelVisible);
        EXPECT_EQ(drawn, 1);
        ASSERT_FALSE(held.empty());
        EXPECT_TRUE(held.front());
        preview.OnControlsChange = nullptr;

        // Held directly: nothing drawn until released, then once, nested holds counted.
        drawn = 0;
        viewer.SetIgnoreSizeChanges(true);
        viewer.SetIgnoreSizeChanges(true);
        viewer.Resize(800, 600);
        viewer.SetIgnoreSizeChanges(false);
        EXPECT_EQ(drawn, 0);
        viewer.SetIgnoreSizeChanges(false);
        EXPECT_EQ(drawn, 1);
        EXPECT_EQ(viewer.ScreenDevice().Image().size(), wide);
        viewer.SetIgnoreSizeChanges(false); // not held: nothing
        EXPECT_EQ(drawn, 1);
        viewer.OnInvalidate = nullptr;
    });
}

// With the text search registered, a report that allows it gets the find toolbar in the side
// panel; the text search button shows and hides it (and the side panel with it when there is
// no outline).
TEST_F(PreviewTest, TheFindToolbarSitsInTheSidePanel) {
    RegisterSearchPreview();
    TPreviewReport report(*FPrinters, 2);
    report.HasOutlineSettings = false;
    report.TextSearchSettings.SetVisible(true);
    Preview(report, [](TScriptedPreviewer& form) {
        TrpPreview& preview = form.Preview();
        TrpSearchPreviewBase* search = preview.SearchPreview();
        ASSERT_NE(search, nullptr);
        EXPECT_TRUE(preview.Buttons[paTextSearch].Visible);
        EXPECT_TRUE(search->ToolbarVisible());
        EXPECT_TRUE(preview.SearchPanelInSidePanel);
        EXPECT_TRUE(preview.SidePanelVisible);
        EXPECT_GE(preview.SidePanelWidth, search->ToolbarWidth());
        EXPECT_EQ(preview.Buttons[paTextSearch].Hint, GetEngineMessage(1055));

        preview.ToolButtonClick(paTextSearch);
        EXPECT_FALSE(search->ToolbarVisible());
        EXPECT_FALSE(preview.SidePanelVisible);
        EXPECT_EQ(preview.Buttons[paTextSearch].Hint, GetEngineMessage(1054));
        preview.ToolButtonClick(paTextSearch);
        EXPECT_TRUE(preview.SidePanelVisible);
    });
}

} // namespace
