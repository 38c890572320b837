/*
 * Puts up a modal window with a text and a stop button while the caller's work goes on. The window
 * is opened with show(), not exec(), so ShowBusy() returns at once; clicks reach onStop only while
 * events run, so the work has to call ProcessInput() between its steps.
 */
#include "QtBusyServices.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

class TQtBusyWindow : public TBusyWindow {
public:
    TQtBusyWindow(QWidget* parent, const QString& text, const QString& stopCaption,
                  std::function<void()> onStop)
        : FDialog(new QDialog(parent)) {
        FDialog->setObjectName(QStringLiteral("BusyWindow"));
        FDialog->setWindowTitle(text);
        FDialog->setWindowModality(Qt::ApplicationModal);
        // Closing the window asks the work to stop as the button does.
        FDialog->setWindowFlag(Qt::WindowCloseButtonHint, false);
        auto* layout = new QVBoxLayout(FDialog);
        auto* label = new QLabel(text, FDialog);
        label->setObjectName(QStringLiteral("lbBusy"));
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
        auto* stop = new QPushButton(stopCaption, FDialog);
        stop->setObjectName(QStringLiteral("btStop"));
        stop->setDefault(true);
        layout->addWidget(stop);
        // Disabled before the call, so a second click cannot ask again.
        QObject::connect(stop, &QPushButton::clicked, FDialog, [onStop, stop] {
            stop->setEnabled(false);
            if (onStop) onStop();
        });
        // Escape rejects the dialog, which hides it and also calls onStop.
        QObject::connect(FDialog, &QDialog::rejected, FDialog, [onStop] {
            if (onStop) onStop();
        });
        FDialog->show();
        stop->setFocus();
    }
    // A parent deleted earlier takes the dialog with it; the QPointer is then null and the delete
    // does nothing.
    ~TQtBusyWindow() override { delete FDialog.data(); }

private:
    QPointer<QDialog> FDialog;
};

} // namespace

std::unique_ptr<TBusyWindow> TQtBusyServices::ShowBusy(const QString& text, const QString& stopCaption,
                                                       std::function<void()> onStop) {
    return std::make_unique<TQtBusyWindow>(FParent, text, stopCaption, std::move(onStop));
}

void TQtBusyServices::ProcessInput() {
    // Stops taking events after 50 ms, or sooner when none are left.
    QApplication::processEvents(QEventLoop::AllEvents, 50);
}
