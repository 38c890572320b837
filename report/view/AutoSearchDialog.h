#pragma once
// The search dialog on widgets ("TrpAutoSearchDialog"): a thin view over its model. One panel a
// criterion, stacked in one scrolling area, or on one tab page a group when there are two or
// more groups; OK validates every panel and closes only when all are valid, showing each
// panel's error beside it otherwise.

#include "ReportForms.h"

#include <memory>

class QDialog;

class TrpAutoSearchDialog : public TrpCustomAutoSearchDialog {
public:
    // The dialog over the model's panels (made anew each time).
    std::unique_ptr<QDialog> CreateDialog();
    int ShowModal() override;
};
