/*
 * Builds a modeless dialog around a text browser and loads local help pages into it. The browser
 * keeps the history: the two arrow buttons call its backward and forward slots, and its signals
 * switch them on and off. The window title follows the document's title when the source changes,
 * so a page reached by a link retitles the window just as one loaded through ShowPage does.
 */
#include "HelpWindow.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

THelpWindow::THelpWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    FBack = new QToolButton(this);
    FBack->setObjectName(QStringLiteral("HelpBack"));
    FBack->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    // Off until the browser signals backwardAvailable: no page has been visited yet.
    FBack->setEnabled(false);
    FForward = new QToolButton(this);
    FForward->setObjectName(QStringLiteral("HelpForward"));
    FForward->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    FForward->setEnabled(false);
    bar->addWidget(FBack);
    bar->addWidget(FForward);
    bar->addStretch(1);
    layout->addLayout(bar);
    FBrowser = new QTextBrowser(this);
    FBrowser->setObjectName(QStringLiteral("HelpBrowser"));
    // Pages of the help follow their links here; a link out of the folder goes to the desktop.
    FBrowser->setOpenExternalLinks(true);
    layout->addWidget(FBrowser, 1);
    connect(FBack, &QToolButton::clicked, FBrowser, &QTextBrowser::backward);
    connect(FForward, &QToolButton::clicked, FBrowser, &QTextBrowser::forward);
    connect(FBrowser, &QTextBrowser::backwardAvailable, FBack, &QToolButton::setEnabled);
    connect(FBrowser, &QTextBrowser::forwardAvailable, FForward, &QToolButton::setEnabled);
    connect(FBrowser, &QTextBrowser::sourceChanged, this,
            [this] { setWindowTitle(FBrowser->documentTitle()); });
    resize(720, 640);
}

void THelpWindow::ShowPage(const QString& file) {
    // The path becomes a file URL, so relative links in the page resolve against its folder.
    FBrowser->setSource(QUrl::fromLocalFile(file));
    setWindowTitle(FBrowser->documentTitle());
    show();
    // show() alone does not bring forward a window that is already open behind another.
    raise();
    activateWindow();
}
