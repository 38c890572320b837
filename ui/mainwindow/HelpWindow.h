#pragma once
// The program's own help window: the help pages of the data folder in a text browser, with
// back and forward, for a desktop that cannot open them itself.

#include <QDialog>

class QTextBrowser;
class QToolButton;

class THelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent);

    // Shows the page (an HTML file) and brings the window up.
    void ShowPage(const QString& file);
    QTextBrowser& Browser() const { return *FBrowser; }

private:
    QTextBrowser* FBrowser = nullptr;
    QToolButton* FBack = nullptr;
    QToolButton* FForward = nullptr;
};
