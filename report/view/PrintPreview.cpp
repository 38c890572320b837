/*
 * Builds the preview window and ties its widgets to a model and its controller. State flows one
 * way: the controller reports a change through a callback, and the Show methods copy its state
 * into the widgets. Clicks, keys and wheel turns flow the other way, as calls on the controller.
 * Without a TrpPreview controller the toolbar stays hidden and just the viewer and status bar
 * work. Closing goes through the model, which can put it off; the close is then carried out from
 * the event loop.
 */
#include "PrintPreview.h"

#include "EngineTexts.h"
#include "MetaBitmap.h"
#include "PreviewController.h"
#include "PreviewGlyphs.h"
#include "SearchIcons.h"
#include "ViewerWidget.h"
#include "WidgetNames.h"

#include <QBitmap>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

// ---- The window

class TrpPreviewWindow : public QDialog {
public:
    explicit TrpPreviewWindow(TrpPrintPreview& form) : FForm(form) {}
    // Escape and the window's close button both end up here in QDialog, so both ask the form
    // first. FClosing marks a close already agreed, for which the model must not be asked again.
    // When the base is not called the window stays open.
    void reject() override {
        if (FForm.FClosing || FForm.WindowMayClose()) QDialog::reject();
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) FForm.Activate();
        return QDialog::event(event);
    }

private:
    TrpPrintPreview& FForm;
};

namespace {

// The static is created on first use, so a registration made during static initialisation finds it
// ready. It is empty until then, and ShowControls makes no search toolbar from an empty factory.
TrpSearchToolbarFactory& SearchToolbarFactory() {
    static TrpSearchToolbarFactory factory;
    return factory;
}

// Key_Return is the main key, Key_Enter the one on the keypad.
bool IsEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// A later registration replaces the earlier one, but a toolbar that a form has already made stays.
void RegisterSearchToolbarView(TrpSearchToolbarFactory factory) {
    SearchToolbarFactory() = std::move(factory);
}

// ---- The key sink and the edits

void TrpEdit::keyPressEvent(QKeyEvent* event) {
    // The handler sees the key before the edit does: true means it was used up, false lets normal
    // editing go on.
    if (OnKeyDown && OnKeyDown(event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// A set handler takes every wheel event. The delta is in eighths of a degree, so one notch of a
// common wheel gives 120 or -120, and a purely horizontal turn gives 0.
void TrpEdit::wheelEvent(QWheelEvent* event) {
    if (OnMouseWheel) {
        OnMouseWheel(event->angleDelta().y());
        event->accept();
        return;
    }
    QLineEdit::wheelEvent(event);
}

// ---- The form

TrpPrintPreview::TrpPrintPreview() : FWindow(std::make_unique<TrpPreviewWindow>(*this)) {
    Build();
}

TrpPrintPreview::~TrpPrintPreview() {
    // The search toolbar works on the controller's search preview: it goes first. The
    // controller goes before the viewer the window owns.
    delete FSearchToolbar;
    FSearchToolbar = nullptr;
    FModel.reset();
    FWindow.reset();
}

QDialog* TrpPrintPreview::Window() const {
    return FWindow.get();
}

// Null when the controller is of another class, so callers test it. FModel must exist already,
// which holds from the middle of Build until the destructor.
TrpPreview* TrpPrintPreview::Preview() const {
    return dynamic_cast<TrpPreview*>(&FModel->Controller());
}

// The order matters: the viewer widget comes before the model, which takes its viewer, and the
// model before the toolbar, which asks it for the preview. The two Show calls at the end need all
// the widgets.
void TrpPrintPreview::Build() {
    QDialog* window = FWindow.get();
    window->setObjectName(QStringLiteral("PrintPreview"));
    window->setWindowFlags(Qt::Window);
    window->resize(800, 600);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* top = Named(new QWidget, "TopPanel");
    top->setFixedHeight(26);
    layout->addWidget(top);

    FSplitter = Named(new QSplitter(Qt::Horizontal), "Splitter");
    FSplitter->setChildrenCollapsible(false);
    FSidePanel = Named(new QWidget, "SidePanel");
    auto* side = new QVBoxLayout(FSidePanel);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    FSearchPanel = Named(new QWidget, "SearchPanel");
    FSearchPanel->setFixedHeight(78);
    FSearchPanel->hide();
    // Given its parent, the layout installs itself; ShowControls later puts the search toolbar
    // into it.
    new QVBoxLayout(FSearchPanel);
    FSearchPanel->layout()->setContentsMargins(0, 0, 0, 0);
    side->addWidget(FSearchPanel);
    FOutlineTree = Named(new QTreeWidget, "OutlineViewer");
    FOutlineTree->header()->hide();
    FOutlineTree->setRootIsDecorated(true);
    // Clicking in the tree leaves the keyboard with the key sink.
    FOutlineTree->setFocusPolicy(Qt::NoFocus);
    FOutlineTree->setContextMenuPolicy(Qt::CustomContextMenu);
    FOutlineTree->hide();
    side->addWidget(FOutlineTree, 1);
    FSidePanel->hide();
    FSplitter->addWidget(FSidePanel);
    FViewerWidget = Named(new TrpViewerWidget, "Viewer");
    FViewerWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    FSplitter->addWidget(FViewerWidget);
    // Index 1 is the viewer: it takes the extra width when the window grows, while the side panel
    // keeps its own.
    FSplitter->setStretchFactor(1, 1);
    layout->addWidget(FSplitter, 1);

    FStatusBar = Named(new QStatusBar, "StatusBar");
    FStatusBar->setSizeGripEnabled(false);
    layout->addWidget(FStatusBar);

    FKeySink = Named(new TrpEdit(window), "KeySink");
    // Of no size but not hidden, since a hidden widget could not take the focus. It receives the
    // window's keys without being seen.
    FKeySink->setGeometry(0, 0, 0, 0);

    FModel = std::make_unique<TrpPrintPreviewModel>(&FViewerWidget->Viewer());
    FModel->StatusBar().OnChange = [this] { ShowStatusBar(); };
    // The request can come from deep within the model's own calls, so the close waits for the
    // event loop. The flag folds several requests into one timer, and with the window as its
    // context the timer is dropped if the window goes first.
    FModel->OnCloseNow = [this] {
        if (FCloseQueued) return;
        FCloseQueued = true;
        QTimer::singleShot(0, FWindow.get(), [this] {
            FCloseQueued = false;
            CloseWhenUnwound();
        });
    };

    BuildToolbar(top);
    if (TrpPreview* preview = Preview()) {
        preview->OnControlsChange = [this] { ShowControls(); };
        preview->OnFocusKeySink = [this] { FocusKeySink(); };
        preview->OutlineViewer().OnChange = [this] { ShowOutline(); };
        // The window repaints once the outline has shown or hidden and the page fits again.
        preview->OutlineViewer().OnVisibilityUpdate = [this](bool begin) {
            FWindow->setUpdatesEnabled(!begin);
        };
        // Control keys have the first say; what they leave goes on to the key sink's own handling,
        // whose answer decides whether the edit still sees the key.
        FKeySink->OnKeyDown = [preview](QKeyEvent* event) {
            const int key = event->key();
            if (preview->ControlKeyDown(key, event->modifiers() & Qt::ControlModifier)) return true;
            return preview->KeySinkKeyPress(key);
        };
        FKeySink->OnMouseWheel = [preview](int delta) { preview->KeySinkMouseWheel(delta); };
        // The number stored in a node is its item's index in the outline, put there by
        // ShowOutline. Signals that ShowOutline itself sets off are ignored by the flag.
        QObject::connect(FOutlineTree, &QTreeWidget::itemClicked, FOutlineTree, [this, preview](QTreeWidgetItem* item) {
            if (!FSyncingOutline && item) preview->OutlineViewer().ItemClicked(item->data(0, Qt::UserRole).toInt());
        });
        QObject::connect(FOutlineTree, &QTreeWidget::currentItemChanged, FOutlineTree,
                         [this, preview](QTreeWidgetItem* item) {
                             if (!FSyncingOutline && item)
                                 preview->OutlineViewer().SelectItem(item->data(0, Qt::UserRole).toInt());
                         });
        for (QWidget* owner : {static_cast<QWidget*>(FOutlineTree), static_cast<QWidget*>(FViewerWidget)})
            QObject::connect(owner, &QWidget::customContextMenuRequested, owner,
                             [this, owner](const QPoint& pos) { OutlineMenu(owner->mapToGlobal(pos)); });
    }
    ShowStatusBar();
    ShowControls();
}

void TrpPrintPreview::BuildToolbar(QWidget* top) {
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(2, 2, 2, 0);
    row->setSpacing(0);
    TrpPreview* preview = Preview();
    // Names and icons are both looked up by action, so the two tables must keep the order of the
    // action constants. Cancel has no entry: it is the separate push button.
    static const char* const names[10] = {"PrintButton",     "AutoSearchButton", "TextSearchButton", "WholePageButton",
                                          "PageWidthButton", "ZoomPercentButton", "FirstButton",     "PriorButton",
                                          "NextButton",      "LastButton"};
    const QIcon icons[10] = {PreviewIcon(TrpPrinterIcon()),
                             PreviewIcon(TrpAutoSearchIcon()),
                             DoubleGlyphIcon(TrpTextSearchIcon()),
                             PreviewIcon(TrpZoomWholePageIcon()),
                             PreviewIcon(TrpZoomPageWidthIcon()),
                             PreviewIcon(TrpZoom100PercentIcon()),
                             DoubleGlyphIcon(TrpFirstIcon()),
                             DoubleGlyphIcon(TrpPriorIcon()),
                             DoubleGlyphIcon(TrpNextIcon()),
                             DoubleGlyphIcon(TrpLastIcon())};
    const auto button = [&](int action) {
        auto* b = Named(new QToolButton, names[action]);
        b->setAutoRaise(true);
        b->setIcon(icons[action]);
        b->setFixedSize(25, 24);
        b->setFocusPolicy(Qt::NoFocus);
        // ShowControls can show a button as down only if it is checkable. The range test relies on
        // the three zoom actions having consecutive values.
        b->setCheckable(action == paTextSearch || (action >= paWholePage && action <= pa100Percent));
        if (preview)
            QObject::connect(b, &QToolButton::clicked, b, [this, preview, action] {
                // A checkable button flips its own state when clicked, so the controls are shown
                // again afterwards to put back what the preview says.
                preview->ToolButtonClick(action);
                ShowControls();
            });
        FButtons[action] = b;
        row->addWidget(b);
    };
    const auto edit = [&](const char* name, const QString& pattern, bool page) {
        auto* e = Named(new TrpEdit, name);
        e->setFixedWidth(PreviewFieldWidth(*e));
        // Five characters are enough for "100 %" as well as for a five-digit page number.
        e->setMaxLength(5);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
        e->setFocusPolicy(Qt::ClickFocus);
        if (preview) {
            // On Enter the typed text is handed over before the key is, since the preview works
            // from its own copy. Returning true also keeps Enter from going on to the dialog,
            // where it could press the default button.
            e->OnKeyDown = [preview, e, page](QKeyEvent* event) {
                const int key = event->key();
                if (IsEnter(key)) {
                    if (page) {
                        preview->PageEditText = e->text();
                        preview->PageEditKeyPress(key);
                    } else {
                        preview->ZoomEditText = e->text();
                        preview->ZoomEditKeyPress(key);
                    }
                    return true;
                }
                return preview->ControlKeyDown(key, event->modifiers() & Qt::ControlModifier);
            };
        }
        return e;
    };
    button(paPrint);
    row->addSpacing(4);
    button(paAutoSearch);
    button(paTextSearch);
    row->addSpacing(8);
    button(paWholePage);
    button(paPageWidth);
    button(pa100Percent);
    row->addSpacing(5);
    // Lets through up to three digits with an optional space and percent sign, such as "75", "75%"
    // or "100 %", and an empty field.
    FZoomEdit = edit("ZoomEdit", QStringLiteral("\\d{0,3} ?%?"), false);
    row->addWidget(FZoomEdit);
    row->addSpacing(12);
    button(paFirstPage);
    button(paPriorPage);
    row->addSpacing(8);
    FPageEdit = edit("PageEdit", QStringLiteral("\\d{0,5}"), true);
    row->addWidget(FPageEdit);
    row->addSpacing(8);
    button(paNextPage);
    button(paLastPage);
    row->addSpacing(25);
    FCloseButton = Named(new QPushButton, "CloseButton");
    FCloseButton->setFocusPolicy(Qt::NoFocus);
    FCloseButton->setFixedHeight(24);
    if (preview)
        QObject::connect(FCloseButton, &QPushButton::clicked, FCloseButton, [this, preview] {
            preview->ToolButtonClick(paCancel);
            ShowControls();
        });
    row->addWidget(FCloseButton);
    row->addStretch(1);
    top->setVisible(preview != nullptr);
}

// Copies the preview's whole control state into the widgets, so it can be called after any change
// and as often as needed. It also makes the search toolbar once a search preview exists.
void TrpPrintPreview::ShowControls() {
    TrpPreview* preview = Preview();
    if (!preview) return;
    for (int action = 0; action < 10; ++action) {
        const TrpPreviewButton& state = preview->Buttons[size_t(action)];
        QToolButton* b = FButtons[action];
        b->setVisible(state.Visible);
        b->setEnabled(state.Enabled);
        b->setChecked(state.Down);
        b->setToolTip(state.Hint);
    }
    FCloseButton->setText(preview->CloseCaption);
    FCloseButton->setToolTip(preview->Buttons[paCancel].Hint);
    // At least 54 pixels wide: a caption of 20 pixels gives 54, one of 40 gives 70.
    FCloseButton->setFixedWidth(std::max(54, FCloseButton->fontMetrics().horizontalAdvance(preview->CloseCaption) + 30));
    // A field that has the focus is left alone, or an update during typing would wipe out what the
    // user has entered.
    if (!FPageEdit->hasFocus()) FPageEdit->setText(preview->PageEditText);
    if (!FZoomEdit->hasFocus()) FZoomEdit->setText(preview->ZoomEditText);
    FPageEdit->setEnabled(preview->EditsEnabled && preview->PageEditEnabled);
    FZoomEdit->setEnabled(preview->EditsEnabled);
    if (preview->BusyCursor) FWindow->setCursor(Qt::WaitCursor);
    else FWindow->unsetCursor();

    // The search toolbar, once there is a search preview.
    if (TrpSearchPreviewBase* search = preview->SearchPreview(); search && !FSearchToolbar && SearchToolbarFactory()) {
        // Made once and kept until the form is destroyed. If the factory returns null, the next
        // call tries again.
        FSearchToolbar = SearchToolbarFactory()(*search, FSearchPanel);
        if (FSearchToolbar) FSearchPanel->layout()->addWidget(FSearchToolbar);
    }
    FSearchPanel->setVisible(preview->SearchPanelInSidePanel && FSearchToolbar && preview->SearchPreview() &&
                             preview->SearchPreview()->ToolbarVisible());
    FOutlineTree->setVisible(preview->OutlineViewer().OutlineVisible());
    // Has to be read before the panel is shown below. The widths are set just when the panel
    // appears, so later calls keep the place to which the user has dragged the splitter.
    const bool wasVisible = FSidePanel->isVisible();
    // A panel meant to be narrower than the splitter's minimum is not forced wider: with a minimum
    // of 100 and a width of 80, the limit is 80.
    FSidePanel->setMinimumWidth(std::min(preview->SplitterMinSize, preview->SidePanelWidth));
    FSidePanel->setVisible(preview->SidePanelVisible);
    if (preview->SidePanelVisible && !wasVisible) {
        const int total = FSplitter->width();
        // In a splitter of 800 pixels a panel of 200 leaves 600 to the viewer; the lower bound of
        // 0 covers a splitter narrower than the panel.
        FSplitter->setSizes({preview->SidePanelWidth, std::max(0, total - preview->SidePanelWidth)});
    }
}

// Labels are added as the bar needs them and are not removed: when it has fewer panels later, the
// spare labels are hidden and can be used again.
void TrpPrintPreview::ShowStatusBar() {
    const TrpStatusBar& bar = FModel->StatusBar();
    while (int(FPanels.size()) < bar.PanelCount()) {
        auto* label = Named(new QLabel, FPanels.empty() ? "StatusPanel1" : "StatusPanel2");
        // Replaces the name given above by a counted one, so a third label is called StatusPanel3.
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(FPanels.size() + 1));
        FStatusBar->addWidget(label, FPanels.empty() ? 0 : 1);
        FPanels.push_back(label);
    }
    for (size_t i = 0; i < FPanels.size(); ++i) {
        const bool used = int(i) < bar.PanelCount();
        FPanels[i]->setVisible(used);
        if (!used) continue;
        const TrpStatusPanel& panel = bar.Panels[i];
        FPanels[i]->setText(panel.Text);
        FPanels[i]->setAlignment((panel.LeftAligned ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        // The first panel has the width the model gives it; the others share the rest through
        // their stretch of 1.
        if (i == 0) FPanels[i]->setFixedWidth(panel.Width);
    }
}

void TrpPrintPreview::ShowOutline() {
    TrpPreview* preview = Preview();
    if (!preview) return;
    const TrpOutlineViewer& outline = preview->OutlineViewer();
    const std::vector<TrpOutlineItem>& items = outline.Items();
    // Building and selecting below make the tree emit currentItemChanged, which would otherwise
    // reach the preview as a choice by the user. The flag is cleared at the end, so no return may
    // be put in between.
    FSyncingOutline = true;
    // The tree is made anew only when the items changed: every page shown changes the outline's
    // state, and a long outline made anew for each page cost the pages times the items.
    const bool made = outline.ItemsVersion() != FOutlineItemsVersion || FOutlineItems.size() != items.size() ||
                      outline.ShowHints() != FOutlineHints;
    if (made) {
        // Clearing the tree deletes its nodes, so the pointers to them are dropped at once.
        FOutlineTree->clear();
        FOutlineItems.clear();
        FOutlineItems.reserve(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            const TrpOutlineItem& item = items[i];
            // A parent must come before its children in the list, because its node is looked up
            // among those already made. With parents -1, 0, 1 the three items form a chain; a
            // negative parent means the top level.
            QTreeWidgetItem* node = item.Parent < 0 ? new QTreeWidgetItem(FOutlineTree)
                                                    : new QTreeWidgetItem(FOutlineItems[size_t(item.Parent)]);
            node->setText(0, item.Caption);
            node->setData(0, Qt::UserRole, int(i));
            if (outline.ShowHints() && item.PageNo > 0) node->setToolTip(0, item.Caption);
            FOutlineItems.push_back(node);
        }
        FOutlineItemsVersion = outline.ItemsVersion();
        FOutlineHints = outline.ShowHints();
    }
    const int selected = outline.SelectedItem();
    // Going through all the nodes is needed after a rebuild or when the expansion version moved;
    // otherwise the ancestors of the selected item are enough.
    if (made || outline.ExpansionVersion() != FOutlineExpansionVersion) {
        for (size_t i = 0; i < FOutlineItems.size(); ++i)
            FOutlineItems[i]->setExpanded(items[i].Expanded);
        FOutlineExpansionVersion = outline.ExpansionVersion();
    } else if (selected >= 0) {
        // Moving to an item opens its ancestors, and nothing else.
        for (int p = items[size_t(selected)].Parent; p >= 0; p = items[size_t(p)].Parent)
            FOutlineItems[size_t(p)]->setExpanded(items[size_t(p)].Expanded);
    }
    if (selected >= 0) {
        FOutlineTree->setCurrentItem(FOutlineItems[size_t(selected)]);
        FOutlineTree->scrollToItem(FOutlineItems[size_t(selected)]);
    } else if (FOutlineTree->currentItem()) {
        FOutlineTree->setCurrentItem(nullptr);
    }
    FOutlineTree->setMouseTracking(outline.HotTrack());
    FOutlineTree->setVisible(outline.OutlineVisible());
    FSyncingOutline = false;
}

// The menu lives on the stack and exec returns after it has closed, so a chosen action is handled
// before this method ends. The handlers carry the entry's index, not a reference into the list.
void TrpPrintPreview::OutlineMenu(const QPoint& globalPos) {
    TrpPreview* preview = Preview();
    if (!preview || preview->OutlineViewer().Menu().empty()) return;
    QMenu menu;
    menu.setObjectName(QStringLiteral("OutlineMenu"));
    const auto& items = preview->OutlineViewer().Menu();
    for (size_t i = 0; i < items.size(); ++i) {
        QAction* action = menu.addAction(items[i].Caption);
        action->setEnabled(items[i].Enabled);
        QObject::connect(action, &QAction::triggered, &menu,
                         [preview, i] { preview->OutlineViewer().MenuItemChosen(int(i)); });
    }
    menu.exec(globalPos);
}

void TrpPrintPreview::FocusKeySink() {
    // A hidden window cannot take the focus: nothing to do then.
    if (FWindow->isVisible()) FKeySink->setFocus(Qt::OtherFocusReason);
}

// Agreement is recorded in FClosing so that a following reject goes straight through. On a refusal
// the window stays, and the controls are shown again because the request may have changed them.
bool TrpPrintPreview::WindowMayClose() {
    if (FModel->RequestClose()) {
        FClosing = true;
        return true;
    }
    ShowControls();
    return false;
}

// Asks again every 50 milliseconds while a close is pending, and stops without closing once it no
// longer is. FClosing is set before reject, which would otherwise put the request to the model a
// second time.
void TrpPrintPreview::CloseWhenUnwound() {
    if (FModel->MayCloseNow()) {
        FClosing = true;
        FWindow->reject();
        return;
    }
    if (FModel->ClosePending()) QTimer::singleShot(50, FWindow.get(), [this] { CloseWhenUnwound(); });
}

// The start is queued before exec, so it runs inside the dialog's event loop with the window
// already up, which the focus needs. exec returns when the window has closed, and only then is the
// model told to finish. FClosing is reset because the same window can be opened again.
void TrpPrintPreview::ShowModalAndStart(std::function<void()> start) {
    FClosing = false;
    FModel->AttachReport(Report);
    LanguageChanged();
    QTimer::singleShot(0, FWindow.get(), [this, start = std::move(start)] {
        FocusKeySink();
        FModel->Start(start);
    });
    FWindow->exec();
    FModel->Finish();
}

void TrpPrintPreview::StartFailed(const QString& message) {
    FModel->ShowStartError(message);
}

// Returns at once, without a start function and without finishing the model. The focus comes after
// show, since a hidden window would not get it.
void TrpPrintPreview::Show() {
    FClosing = false;
    FModel->AttachReport(Report);
    LanguageChanged();
    FWindow->show();
    FocusKeySink();
}

void TrpPrintPreview::Activate() {
    FWindow->setWindowTitle(FModel->ActivateCaption(TakeDocumentName, FWindow->windowTitle()));
}

// The controller renews its texts before ShowControls copies them to the widgets. Both ways of
// opening the window call this after attaching the report, so it also serves as the first fill.
void TrpPrintPreview::LanguageChanged() {
    FWindow->setWindowTitle(FModel->Caption());
    FModel->Controller().LanguageChanged();
    ShowControls();
}
