#pragma once
// The search dialog on widgets ("TrpAutoSearchDialog"): a thin view over its model. One panel a
// criterion, stacked in one scrolling area, or on one tab page a group when there are two or
// more groups; OK validates every panel and closes only when all are valid, showing each
// panel's error beside it otherwise.

#include "ReportForms.h"

#include <functional>
#include <memory>

class QDialog;
class QWidget;

// Makes the panel of a criterion over its model (the panel writes what is typed into the model).
using TrpSearchPanelFactory = std::function<QWidget*(TrpSearchPanelModel& panel)>;

class TrpAutoSearchDialog : public TrpCustomAutoSearchDialog {
public:
    // The dialog over the model's panels (made anew each time).
    std::unique_ptr<QDialog> CreateDialog();
    int ShowModal() override;

protected:
    // Hooks for a descendant, called for each criterion as its panel is made: GetPanelClass may
    // put a factory of its own in the place of the standard one (which makes the panel that the
    // comparison gives); PanelCreated may adjust the panel made. Both do nothing here.
    virtual void GetPanelClass(const TrpSearchCriterion& criterion, TrpSearchPanelFactory& factory) {}
    virtual void PanelCreated(const TrpSearchCriterion& criterion, QWidget& panel) {}
};
