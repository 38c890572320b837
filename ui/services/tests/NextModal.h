#pragma once
// Runs an action on the modal window that opens next, once it is shown: how the tests answer a
// form or a message box that a call shows modally.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

inline void OnNextModal(std::function<void(QWidget&)> action) {
    QTimer::singleShot(0, [action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            OnNextModal(action);
            return;
        }
        action(*modal);
    });
}
