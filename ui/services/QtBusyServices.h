#pragma once
// The busy window over Qt: an application-modal window (the object "BusyWindow") with its text
// (label "lbBusy") and its stop button ("btStop"); input is processed while it waits.

#include "BusyWindow.h"

class QWidget;

class TQtBusyServices : public TBusyServices {
public:
    explicit TQtBusyServices(QWidget* parent = nullptr) : FParent(parent) {}
    std::unique_ptr<TBusyWindow> ShowBusy(const QString& text, const QString& stopCaption,
                                          std::function<void()> onStop) override;
    void ProcessInput() override;
    void SetParent(QWidget* parent) { FParent = parent; }

private:
    QWidget* FParent;
};
