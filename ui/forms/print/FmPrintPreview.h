#pragma once
// Tfm_PrintPreview: the program's own preview window, which the report engine opens for every
// report shown on the screen in place of its standard preview window. A toolbar (pnlPreviewBar:
// PrintButton, SearchButton, pnlStandardButtons with the zoom and page buttons, the page and
// zoom fields, ZoomIn, ZoomOut, CloseButton), the engine's viewer (rpViewer1) inside Panel1 and
// a status bar, over the window's model (FmPrintPreviewModel.h), which keeps the zoom between
// previews in the settings. The window's place is kept in the settings as "PrintPreviewForm".
//
// While the viewer makes pages every close (the close button, Escape, the title bar) only
// cancels them; the window closes from its event loop once the making has unwound.
//
// RegisterPrintPreview makes the window the engine's previewer and TmyPreviewPlugIn
// (PrintPreviewPlugIn.h) its preview controller class; UnregisterPrintPreview takes both back.
// This header leaves the viewer's own header out: the project's headers, which the print forms
// include beside it, use some of its names for their own.

#include "FmPrintPreviewModel.h"
#include "ReportForms.h"

#include <QWidget>
#include <memory>

class QEventLoop;
class QLabel;
class QLineEdit;
class QToolButton;
class TImpostazioniGenerali;
class TPrintEnvironment;
class TrpViewerWidget;

class Tfm_PrintPreview : public QWidget, public TrpCustomPreviewer {
public:
    // settings: where the zoom and the window's place are kept (null: nowhere).
    explicit Tfm_PrintPreview(TImpostazioniGenerali* settings, QWidget* parent = nullptr);
    ~Tfm_PrintPreview() override;

    // ---- the previewer
    void LanguageChanged() override;
    // Shows the window modally and makes the first pages (start) from within it; returns when
    // the window has closed.
    void ShowModalAndStart(std::function<void()> start) override;
    void Show() override;

    TrpViewer& Viewer();
    TFmPrintPreviewModel& Model() { return *FModel; }
    bool IsOpen() const { return FOpen; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The wheel anywhere in the window scrolls the page, and turns it at the page's end.
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    // The report becomes the viewer's; the zoom, the buttons and the window's place are set.
    void AttachReport();
    void FormShow();
    // The form is closed: its place and zoom are kept.
    void FormClose();
    // Asked by the model once closing may happen; runs from the event loop.
    void CloseFromEventLoop();
    // Whether pages are being made anywhere (the start, the viewer, the report).
    void ShowState();
    void WheelTurned(int delta);

    TImpostazioniGenerali* FSettings;
    TrpViewerWidget* FViewerWidget = nullptr;
    std::unique_ptr<TFmPrintPreviewModel> FModel;
    QWidget* FBar = nullptr;
    QWidget* FStandardButtons = nullptr;
    QToolButton* FPrint = nullptr;
    QToolButton* FSearch = nullptr;
    QToolButton* FWhole = nullptr;
    QToolButton* FWidth = nullptr;
    QToolButton* FPercent = nullptr;
    QToolButton* FFirst = nullptr;
    QToolButton* FPrior = nullptr;
    QToolButton* FNext = nullptr;
    QToolButton* FLast = nullptr;
    QToolButton* FClose = nullptr;
    QToolButton* FZoomIn = nullptr;
    QToolButton* FZoomOut = nullptr;
    QLineEdit* FPage = nullptr;
    QLineEdit* FPercentEdit = nullptr;
    QWidget* FStatusBar = nullptr;
    QLabel* FStatus = nullptr;
    QString FShownPage, FShownPercent;
    QEventLoop* FLoop = nullptr;
    int FWheelDelta = 0;
    bool FOpen = false;
    bool FCloseNow = false;
    bool FCloseQueued = false;
};

// The program's previewer and preview controller become the engine's; the zoom and the
// window's place are kept in the environment's settings, which must outlive every preview.
void RegisterPrintPreview(TPrintEnvironment& environment);
void UnregisterPrintPreview();
