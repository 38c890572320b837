#pragma once
// The text search's Qt views: the find toolbar over the search preview's model (the find box,
// First, Prior, Next, Last, Find, Done and the options menu, each control named as in the
// model) and the text search settings dialog over its model. The preview window embeds the
// toolbar that CreateTextSearchToolbar makes for its search preview.

#include "SearchPreview.h"
#include "TextSearchSettingsDialogModel.h"

#include <QFrame>
#include <memory>

class QDialog;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QBoxLayout;

class TrpTextSearchToolbar : public QFrame {
public:
    // preview: the model shown (it outlives the toolbar).
    TrpTextSearchToolbar(TrpCustomSearchPreview& preview, QWidget* parent = nullptr);
    ~TrpTextSearchToolbar() override;
    // The controls in a row (horizontal) or stacked for the side panel.
    void SetVertical(bool vertical);
    // Shows the model's state.
    void UpdateControls();
    // The texts in the current language.
    void ApplyTexts();
    QMenu* OptionsMenu() const { return FMenu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TrpCustomSearchPreview& FPreview;
    QLineEdit* FEdit;
    QToolButton* FFirst;
    QToolButton* FPrior;
    QToolButton* FNext;
    QToolButton* FLast;
    QPushButton* FFind;
    QPushButton* FDone;
    QMenu* FMenu;
    QBoxLayout* FLayout;
};

// The toolbar for a search preview of the text search; nullptr for another kind.
QWidget* CreateTextSearchToolbar(TrpSearchPreviewBase* searchPreview, QWidget* parent);

class TrpTextSearchSettingsDialog : public TrpCustomTextSearchSettingsDialog {
public:
    TrpTextSearchSettingsDialog();
    ~TrpTextSearchSettingsDialog() override;
    // Takes the report's settings into the controls and restores the window's place.
    void ReportAssigned() override;
    int ShowModal() override;
    void LanguageChanged() override;
    QDialog* Dialog() const { return FDialog.get(); }

private:
    void Fill();
    void UpdateEnabled();
    void Read();
    void Closed(int result);
    std::unique_ptr<QDialog> FDialog;
};

// Registers the settings dialog and the search preview (called by RegisterReportForms).
void RegisterTextSearchForms();
