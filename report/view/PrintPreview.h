#pragma once
// The engine's own preview window ("TrpPrintPreview"): the Qt view of the preview window's
// model (TrpPrintPreviewModel) and of the standard controller's controls (TrpPreview): the
// toolbar, the side panel with the text search panel and the outline tree, the splitter, the
// viewer and the status bar. RegisterReportForms registers it as the previewer.
//
// Every way to close it (close button, Escape, the window's close) goes through the model:
// while pages are made it cancels, and the window closes from its event loop once the making
// has unwound.

#include "PrintPreviewModel.h"
#include "ReportForms.h"

#include <QDialog>
#include <QLineEdit>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QSplitter;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TrpPreview;
class TrpPreviewWindow;
class TrpViewerWidget;

// The text search's toolbar for a search preview; the text search registers it beside its
// search preview factory. It is placed in the side panel's search panel.
using TrpSearchToolbarFactory = std::function<QWidget*(TrpSearchPreviewBase& search, QWidget* parent)>;
void RegisterSearchToolbarView(TrpSearchToolbarFactory factory);

// The edit that keeps the keyboard focus so that the preview's keys work, and that takes the
// mouse wheel.
class TrpEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<bool(QKeyEvent*)> OnKeyDown;
    std::function<void(int delta)> OnMouseWheel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

class TrpPrintPreview : public TrpCustomPreviewer {
public:
    TrpPrintPreview();
    ~TrpPrintPreview() override;

    void ShowModalAndStart(std::function<void()> start) override;
    void Show() override;
    void StartFailed(const QString& message) override;
    void LanguageChanged() override;
    // The window became active (or was shown): the caption rule of TakeDocumentName.
    void Activate();

    QDialog* Window() const;
    TrpPrintPreviewModel& Model() { return *FModel; }
    // The standard controller's controls; nullptr when a registered controller is of another
    // class.
    TrpPreview* Preview() const;
    TrpViewerWidget* ViewerWidget() const { return FViewerWidget; }

private:
    friend class TrpPreviewWindow;
    void Build();
    void BuildToolbar(QWidget* top);
    void ShowControls();
    void ShowStatusBar();
    void ShowOutline();
    void OutlineMenu(const QPoint& globalPos);
    void FocusKeySink();
    // From the window's event loop: closes when the model allows it, else tries again later
    // while the close is pending.
    void CloseWhenUnwound();
    // The window's own close (and reject): true when it may close.
    bool WindowMayClose();

    std::unique_ptr<TrpPreviewWindow> FWindow;
    TrpViewerWidget* FViewerWidget = nullptr;
    std::unique_ptr<TrpPrintPreviewModel> FModel;
    QWidget* FSidePanel = nullptr;
    QWidget* FSearchPanel = nullptr;
    QWidget* FSearchToolbar = nullptr;
    QTreeWidget* FOutlineTree = nullptr;
    // The outline's items as the tree shows them, and the versions of the items and of their
    // expansion shown (TrpOutlineViewer).
    std::vector<QTreeWidgetItem*> FOutlineItems;
    unsigned FOutlineItemsVersion = 0;
    unsigned FOutlineExpansionVersion = 0;
    bool FOutlineHints = true;
    QSplitter* FSplitter = nullptr;
    QStatusBar* FStatusBar = nullptr;
    std::vector<QLabel*> FPanels;
    QToolButton* FButtons[10] = {};
    QPushButton* FCloseButton = nullptr;
    QLineEdit* FPageEdit = nullptr;
    QLineEdit* FZoomEdit = nullptr;
    TrpEdit* FKeySink = nullptr;
    bool FSyncingOutline = false;
    bool FClosing = false;
    bool FCloseQueued = false;
};
