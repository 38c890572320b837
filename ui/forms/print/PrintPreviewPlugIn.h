#pragma once
// The program's preview controller class, which the report engine makes for every preview
// controller it creates (the engine's standard preview window uses one): a standard controller
// whose preparation for a report is the inherited one.

#include "PreviewController.h"

class TmyPreviewPlugIn : public TrpPreview {
public:
    using TrpPreview::TrpPreview;
    QString ClassName() const override { return QStringLiteral("TmyPreviewPlugIn"); }
    void BeforePreview() override { TrpPreview::BeforePreview(); }
};
