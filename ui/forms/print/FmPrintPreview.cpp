/*
 * Turns clicks, keys and wheel steps into calls on FModel, and sets the controls from it in
 * ShowState when the model reports a change. The viewer's callbacks go to the model too. Show and
 * ShowModalAndStart both hand the report to the viewer through AttachReport; the modal one then
 * waits in a nested loop that closeEvent ends. On closing, closeEvent asks the model, and a
 * refusal starts a timer that looks again until nothing is being made. FOpen, FCloseNow and
 * FCloseQueued carry that sequence, so a change to one has to be checked against the others.
 */
#include "FmPrintPreview.h"

#include "EngineTexts.h"
#include "FormPlacement.h"
#include "Impostazioni.h"
#include "Localizzazione.h"
#include "MetaBitmap.h"
#include "OndaError.h"
#include "PrintEnvironment.h"
#include "PreviewGlyphs.h"
#include "PrintPreviewPlugIn.h"
#include "Producer.h"
#include "ViewerWidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

namespace {

// The name the window's place is kept under.
const QString PlacementName = QStringLiteral("PrintPreviewForm");

// Captions of the toolbar (section "FmPrintPreview"; the close button's, which changes while pages
// are made, is the model's); the search button's hint is the engine's.
constexpr int PrintCaption = 656, WholeCaption = 657, WidthCaption = 658, PercentCaption = 659, FirstCaption = 660,
              PriorCaption = 661, NextCaption = 662, LastCaption = 663;
constexpr int SearchDataText = 1021;

// A pending close waits this long between looks at whether the making has unwound.
constexpr int CloseRetryMs = 10;

// The zoom buttons' magnifier with a plus or a minus on it.
class TZoomInIcon : public TrpZoomIcon {
public:
    void Draw(TrpIconCanvas& canvas) const override {
        TrpZoomIcon::Draw(canvas);
        // The white box clears the inside of the lens before the sign is drawn. The second black
        // bar is the first with its coordinates swapped, and the two crossing make the plus.
        canvas.FillBox(rpIconColors::White, 4, 4, 11, 11);
        canvas.FillBox(rpIconColors::Black, 5, 7, 10, 8);
        canvas.FillBox(rpIconColors::Black, 7, 5, 8, 10);
    }
};
class TZoomOutIcon : public TrpZoomIcon {
public:
    void Draw(TrpIconCanvas& canvas) const override {
        TrpZoomIcon::Draw(canvas);
        canvas.FillBox(rpIconColors::White, 4, 4, 11, 11);
        canvas.FillBox(rpIconColors::Black, 5, 7, 10, 8);
    }
};

QToolButton* NewToolButton(QWidget* parent, const char* name, const QIcon& icon = QIcon()) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    // A click on a button leaves the focus where it was, so the window goes on receiving the keys
    // that keyPressEvent handles.
    button->setFocusPolicy(Qt::NoFocus);
    if (!icon.isNull()) {
        button->setIcon(icon);
        button->setIconSize(QSize(16, 16));
    }
    return button;
}

QLineEdit* NewField(QWidget* parent, const char* name, const QString& mask) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setInputMask(mask);
    field->setMaxLength(5);
    // Not reached by Tab; a click gives it the focus.
    field->setFocusPolicy(Qt::ClickFocus);
    field->setFixedWidth(PreviewFieldWidth(*field));
    return field;
}

void SetHintAndCaption(QToolButton* button, const QString& text) {
    button->setToolTip(text);
    button->setText(text);
}

} // namespace

Tfm_PrintPreview::Tfm_PrintPreview(TImpostazioniGenerali* settings, QWidget* parent)
    : QWidget(parent, Qt::Window), FSettings(settings) {
    setObjectName(QStringLiteral("Tfm_PrintPreview"));
    setFocusPolicy(Qt::StrongFocus);
    // This has to come first: Viewer() goes through FViewerWidget, which is created here, and the
    // model is built on that viewer. The click handlers connected here read FModel only when they
    // run, so it may still be null at this point.
    BuildControls();
    TrpViewer& viewer = Viewer();
    viewer.SetPageColor(QColorToColor(palette().color(QPalette::Base)));
    viewer.SetZoomPercentage(100);
    viewer.SetZoomSetting(zsWholePage);
    FModel = std::make_unique<TFmPrintPreviewModel>(viewer, settings);
    // The callbacks are set only now because they use FModel; the page color and zoom calls above
    // run while there is no model yet.
    viewer.OnPageChange = [this](TrpViewer*) { FModel->ViewerPageChange(); };
    viewer.OnPrintStateChange = [this](TrpViewer*) { FModel->ViewerPrintStateChange(); };
    viewer.OnStatusChange = [this](TrpViewer*) { FModel->ViewerStatusChange(); };
    FModel->OnChange = [this] { ShowState(); };
    FModel->OnCancel = [this] { DoCancel(); };
    FModel->OnClose = [this] { CloseFromEventLoop(); };
    // FormCreate: the texts, and the designed size as the bounds the window starts from.
    LanguageChanged();
    resize(665, 552);
}

// The viewer widget is a child, which QWidget's destructor deletes after this class's members,
// FModel among them, are gone. Clearing the callbacks keeps a late notification from reaching a
// destroyed model, and doing so before SetReport keeps the detaching itself quiet.
Tfm_PrintPreview::~Tfm_PrintPreview() {
    TrpViewer& viewer = Viewer();
    viewer.OnPageChange = nullptr;
    viewer.OnPrintStateChange = nullptr;
    viewer.OnStatusChange = nullptr;
    viewer.SetReport(nullptr);
}

TrpViewer& Tfm_PrintPreview::Viewer() {
    return FViewerWidget->Viewer();
}

void Tfm_PrintPreview::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameStyle(QFrame::HLine | QFrame::Raised);
    layout->addWidget(bevel);

    FBar = new QWidget(this);
    FBar->setObjectName(QStringLiteral("pnlPreviewBar"));
    auto* bar = new QHBoxLayout(FBar);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->setSpacing(2);
    FPrint = NewToolButton(FBar, "PrintButton", PreviewIcon(TrpPrinterIcon()));
    FSearch = NewToolButton(FBar, "SearchButton", PreviewIcon(TrpAutoSearchIcon()));
    bar->addWidget(FPrint);
    bar->addWidget(FSearch);

    // The standard buttons move left into the search button's place when it is hidden.
    FStandardButtons = new QWidget(FBar);
    FStandardButtons->setObjectName(QStringLiteral("pnlStandardButtons"));
    auto* standard = new QHBoxLayout(FStandardButtons);
    standard->setContentsMargins(0, 0, 0, 0);
    standard->setSpacing(2);
    FWhole = NewToolButton(FStandardButtons, "WholeButton", PreviewIcon(TrpZoomWholePageIcon()));
    FWidth = NewToolButton(FStandardButtons, "WidthButton", PreviewIcon(TrpZoomPageWidthIcon()));
    FPercent = NewToolButton(FStandardButtons, "PercentButton", PreviewIcon(TrpZoom100PercentIcon()));
    for (QToolButton* zoom : {FWhole, FWidth, FPercent}) zoom->setCheckable(true);
    // Each 0 in the mask takes an optional digit and the space after the semicolon is the blank
    // character, so the field holds up to three digits before a fixed percent sign.
    FPercentEdit = NewField(FStandardButtons, "mskPreviewPercentage", QStringLiteral("000 %; "));
    FZoomIn = NewToolButton(FStandardButtons, "ZoomIn", PreviewIcon(TZoomInIcon()));
    FZoomOut = NewToolButton(FStandardButtons, "ZoomOut", PreviewIcon(TZoomOutIcon()));
    FFirst = NewToolButton(FStandardButtons, "spbPreviewFirst", DoubleGlyphIcon(TrpFirstIcon()));
    FPrior = NewToolButton(FStandardButtons, "spbPreviewPrior", DoubleGlyphIcon(TrpPriorIcon()));
    FPage = NewField(FStandardButtons, "mskPreviewPage", QStringLiteral("00000; "));
    FNext = NewToolButton(FStandardButtons, "spbPreviewNext", DoubleGlyphIcon(TrpNextIcon()));
    FLast = NewToolButton(FStandardButtons, "spbPreviewLast", DoubleGlyphIcon(TrpLastIcon()));
    for (QWidget* control : std::initializer_list<QWidget*>{FWhole, FWidth, FPercent, FPercentEdit, FZoomIn, FZoomOut,
                                                            FFirst, FPrior, FPage, FNext, FLast})
        standard->addWidget(control);
    bar->addWidget(FStandardButtons);
    bar->addStretch(1);
    FClose = NewToolButton(FBar, "CloseButton");
    FClose->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A child with a cursor of its own does not take its parent's, so the close button keeps the
    // arrow while ShowState puts the wait cursor on the bar. It is the button that cancels the
    // making.
    FClose->setCursor(Qt::ArrowCursor);
    bar->addWidget(FClose);
    layout->addWidget(FBar);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(10, 10, 10, 10);
    auto* frame = new QFrame(panel);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    FViewerWidget = new TrpViewerWidget(frame);
    FViewerWidget->setObjectName(QStringLiteral("rpViewer1"));
    frameLayout->addWidget(FViewerWidget);
    panelLayout->addWidget(frame);
    layout->addWidget(panel, 1);

    auto* statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("StatusBar"));
    statusBar->setSizeGripEnabled(false);
    FStatus = new QLabel(statusBar);
    FStatus->setObjectName(QStringLiteral("StatusText"));
    statusBar->addWidget(FStatus, 1);
    FStatusBar = statusBar;
    layout->addWidget(statusBar);

    // The window takes the keys and the wheel: the scroll box neither takes the focus nor
    // scrolls by itself.
    FViewerWidget->ScrollBox()->setFocusPolicy(Qt::NoFocus);
    // Wheel events over the page arrive at the viewport, others at the scroll box itself, so both
    // are filtered. The two fields are filtered for the wheel as well, and for Enter, Escape and
    // the window's keys.
    FViewerWidget->ScrollBox()->viewport()->installEventFilter(this);
    FViewerWidget->ScrollBox()->installEventFilter(this);
    FPage->installEventFilter(this);
    FPercentEdit->installEventFilter(this);

    connect(FPrint, &QToolButton::clicked, this, [this] { FModel->PrintButtonClick(); });
    connect(FSearch, &QToolButton::clicked, this, [this] { FModel->SearchButtonClick(); });
    connect(FWhole, &QToolButton::clicked, this, [this] { FModel->ZoomButtonClick(zsWholePage); });
    connect(FWidth, &QToolButton::clicked, this, [this] { FModel->ZoomButtonClick(zsPageWidth); });
    connect(FPercent, &QToolButton::clicked, this, [this] { FModel->ZoomButtonClick(zs100Percent); });
    connect(FZoomIn, &QToolButton::clicked, this, [this] { FModel->ZoomInClick(); });
    connect(FZoomOut, &QToolButton::clicked, this, [this] { FModel->ZoomOutClick(); });
    connect(FFirst, &QToolButton::clicked, this, [this] { FModel->FirstClick(); });
    connect(FPrior, &QToolButton::clicked, this, [this] { FModel->PriorClick(); });
    connect(FNext, &QToolButton::clicked, this, [this] { FModel->NextClick(); });
    connect(FLast, &QToolButton::clicked, this, [this] { FModel->LastClick(); });
    connect(FClose, &QToolButton::clicked, this, [this] { FModel->CloseButtonClick(); });
}

void Tfm_PrintPreview::LanguageChanged() {
    FSearch->setToolTip(GetEngineMessage(SearchDataText));
    FPrint->setToolTip(CaptionText(PrintCaption));
    FWhole->setToolTip(CaptionText(WholeCaption));
    FWidth->setToolTip(CaptionText(WidthCaption));
    FPercent->setToolTip(CaptionText(PercentCaption));
    FFirst->setToolTip(CaptionText(FirstCaption));
    FPrior->setToolTip(CaptionText(PriorCaption));
    FNext->setToolTip(CaptionText(NextCaption));
    FLast->setToolTip(CaptionText(LastCaption));
    // This needs the model, so the constructor calls LanguageChanged only after creating it.
    // ShowState replaces the caption later whenever the model's differs from the one shown.
    SetHintAndCaption(FClose, FModel->CloseCaption());
    setWindowTitle(QStringLiteral("Ondaschema ") + ProgramVersionText());
}

// ---- showing

void Tfm_PrintPreview::AttachReport() {
    Viewer().SetReport(Report);
    FormShow();
}

void Tfm_PrintPreview::FormShow() {
    FModel->Show(Report && Report->ShowsAutoSearchDialog());
    const bool maximized = Report && Report->PreviewFormSettings.WindowState() == wsMaximized;
    if (FSettings) {
        // The saved place is loaded first and the report's wish to be maximized applied over it,
        // so the report wins. Without settings there is no place to load and the window state is
        // set directly.
        TQtFormPlacement placement(*this);
        FSettings->LoadFormPlacement(placement, PlacementName);
        if (maximized) placement.SetMaximized(true);
    } else if (maximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    // A window of the one that opened it (the print form, else the main window): the desktop
    // keeps it in front of that one, also when a dialog opened from it (a file dialog of its
    // print) closes and gives the focus back.
    if (QWidget* owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                           : QApplication::activeWindow();
        owner && owner->window() != this) {
        // Asking for the window id creates the native window. Before the first show windowHandle()
        // would otherwise be null and the transient parent could not be set.
        winId();
        if (QWindow* handle = windowHandle()) handle->setTransientParent(owner->window()->windowHandle());
    }
    // This is set before show() so that a close arriving from then on counts as closing an open
    // window; FormClose and the queued close do nothing while it is false.
    FOpen = true;
    show();
    activateWindow();
    setFocus();
}

void Tfm_PrintPreview::Show() {
    AttachReport();
}

void Tfm_PrintPreview::ShowModalAndStart(std::function<void()> start) {
    // Modality has to be set before AttachReport shows the window, since Qt does not apply a
    // change to a visible one.
    setWindowModality(Qt::ApplicationModal);
    AttachReport();
    FModel->Start(start);
    // The window may already have been closed while Start ran. closeEvent can only quit a loop
    // stored in FLoop, so a loop entered after that close would have nothing to end it.
    if (FOpen) {
        QEventLoop loop;
        FLoop = &loop;
        loop.exec();
        FLoop = nullptr;
    }
    // The viewer lets go of the report before control returns to the caller, so it keeps no
    // pointer to it after the modal preview.
    Viewer().SetReport(nullptr);
}

// ---- closing

void Tfm_PrintPreview::closeEvent(QCloseEvent* event) {
    // FCloseNow is set by the timer in CloseFromEventLoop, which has just seen that nothing is
    // being made, so the question to the model is skipped. Any other close asks it, and a refusal
    // ignores the event and queues a new attempt.
    if (!FCloseNow) {
        // Pages being made are cancelled; the window closes once they have stopped.
        if (!FModel->CloseQuery()) {
            CloseFromEventLoop();
            event->ignore();
            return;
        }
    }
    FCloseNow = false;
    FormClose();
    event->accept();
    // Quitting the nested loop lets ShowModalAndStart return; after a plain Show there is no loop
    // and FLoop is null.
    if (FLoop) FLoop->quit();
}

void Tfm_PrintPreview::FormClose() {
    // A second close event finds FOpen false and leaves, so the place is saved and the model told
    // once for each showing.
    if (!FOpen) return;
    FOpen = false;
    if (FSettings) {
        try {
            FSettings->SaveFormPlacement(TQtFormPlacement(*this).Placement(), PlacementName);
        } catch (const EOndaError&) {
            // The place is not kept; the preview closes all the same.
        }
    }
    FModel->Closed();
}

void Tfm_PrintPreview::CloseFromEventLoop() {
    // Requests made while one is waiting are merged into it, so pressing Escape repeatedly does
    // not start several timers. With this as the timer's context, a window destroyed in the
    // meantime is not called.
    if (FCloseQueued) return;
    FCloseQueued = true;
    QTimer::singleShot(FModel->Making() ? CloseRetryMs : 0, this, [this] {
        // The flag is cleared before the recursive call below; left set, that call would return at
        // once and the waiting would stop. If the making ends after 35 ms, the looks at about 10,
        // 20 and 30 ms queue another and the one at about 40 ms closes the window.
        FCloseQueued = false;
        if (!FOpen) return;
        if (FModel->Making()) {
            CloseFromEventLoop();
            return;
        }
        FCloseNow = true;
        close();
        FCloseNow = false;
    });
}

// ---- keys and wheel

void Tfm_PrintPreview::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // close() goes through closeEvent, so Escape follows the same path as the title bar, with
        // the model asked first.
        close();
        return;
    }
    if (FModel->KeyDown(event->key(), event->modifiers().testFlag(Qt::ControlModifier))) return;
    QWidget::keyPressEvent(event);
}

void Tfm_PrintPreview::WheelTurned(int delta) {
    // A notch at a time (high-resolution wheels send parts of one).
    FWheelDelta += delta;
    // A step is 120 units, and what is left over stays in FWheelDelta for the next event. Four
    // events of -30 make one WheelDown and leave 0; a single -300 makes two and leaves -60, after
    // which +120 gives only 60 and no step.
    while (FWheelDelta <= -QWheelEvent::DefaultDeltasPerStep) {
        FWheelDelta += QWheelEvent::DefaultDeltasPerStep;
        FModel->WheelDown();
    }
    while (FWheelDelta >= QWheelEvent::DefaultDeltasPerStep) {
        FWheelDelta -= QWheelEvent::DefaultDeltasPerStep;
        FModel->WheelUp();
    }
}

void Tfm_PrintPreview::wheelEvent(QWheelEvent* event) {
    WheelTurned(event->angleDelta().y());
    event->accept();
}

bool Tfm_PrintPreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        WheelTurned(static_cast<QWheelEvent*>(event)->angleDelta().y());
        // Returning true stops the event here; passed on, it would let the scroll box scroll as
        // well, or reach wheelEvent and be counted twice.
        return true;
    }
    if (event->type() == QEvent::KeyPress && (watched == FPage || watched == FPercentEdit)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == FPage) FModel->PageEnter(FPage->text());
            else FModel->PercentEnter(FPercentEdit->text());
            // The field shows what is in use, whatever was typed.
            FShownPage.clear();
            FShownPercent.clear();
            // With the remembered texts emptied, ShowState rewrites the fields even if the model's
            // values did not change. If page 3 is shown and the model stays at 3 after 999 is
            // typed, comparing with the remembered "3" would leave 999 standing.
            ShowState();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        // The window's keys work in the fields too; the field still moves its caret.
        FModel->KeyDown(key->key(), key->modifiers().testFlag(Qt::ControlModifier));
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the model's state on screen

void Tfm_PrintPreview::ShowState() {
    const TFmPrintPreviewModel& model = *FModel;
    FSearch->setVisible(model.SearchButtonVisible());
    FWhole->setChecked(model.WholeDown());
    FWidth->setChecked(model.WidthDown());
    FPercent->setChecked(model.PercentDown());
    // The fields show the page and the zoom when they change, not over what is being typed.
    if (model.PageText() != FShownPage) FPage->setText(FShownPage = model.PageText());
    if (model.PercentText() != FShownPercent) FPercentEdit->setText(FShownPercent = model.PercentText());
    FPage->setEnabled(model.FieldsEnabled());
    FPercentEdit->setEnabled(model.FieldsEnabled());
    FFirst->setEnabled(model.FirstEnabled());
    FPrior->setEnabled(model.PriorEnabled());
    FNext->setEnabled(model.NextEnabled());
    FLast->setEnabled(model.LastEnabled());
    FStatus->setText(model.StatusText());
    if (FClose->text() != model.CloseCaption()) SetHintAndCaption(FClose, model.CloseCaption());
    const bool busy = model.Busy();
    // The attribute on FBar serves as the memory of whether the wait cursor is on, so the cursors
    // change only when busy does. Setting a cursor on FBar elsewhere would upset this test.
    if (busy != FBar->testAttribute(Qt::WA_SetCursor)) {
        for (QWidget* widget : {FBar, static_cast<QWidget*>(FViewerWidget->PaintBox()), FStatusBar}) {
            if (busy) widget->setCursor(Qt::WaitCursor);
            else widget->unsetCursor();
        }
        // The new cursor shows at once.
        QCursor::setPos(QCursor::pos());
    }
}

// ---- registration

void RegisterPrintPreview(TPrintEnvironment& environment) {
    // The settings are read from the environment each time a window is created, not at
    // registration, so a later change of that pointer reaches the next preview. The lambda holds a
    // reference to the environment, which has to live as long as the registration.
    RegisterFormClass(TrpFormKind::Previewer,
                      [&environment] { return std::make_unique<Tfm_PrintPreview>(environment.Settings); });
    TrpPreviewPlugIn::Register([](TrpViewer* viewer) { return std::make_unique<TmyPreviewPlugIn>(viewer); });
}

void UnregisterPrintPreview() {
    UnregisterFormClass(TrpFormKind::Previewer);
    TrpPreviewPlugIn::UnRegister();
}
