/*
 * Lays out the about dialog as a white panel with a picture on top, a two-column grid of labels
 * below and the button row at the bottom. The constructor gives the mail and web labels named by
 * TAboutModel the look of links and installs the dialog as their event filter. Clicks on them
 * therefore arrive in eventFilter(), which hands the label's name and text to the model.
 */
#include "FmAbout.h"

#include "FormWidgets.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Tfm_about::Tfm_about(TAboutModel& model, QWidget* parent) : TFormDialog(model, parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setAutoFillBackground(true);
    // The colours are fixed to black on white, so the panel doesn't follow a dark system palette.
    // The child labels inherit them.
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(white);
    outer->addWidget(panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 12);
    QLabel* picture = NewLabel(panel, "Image1");
    // The picture is rendered 315 wide, the same as the dialog's fixed width, and the zero margins
    // let it reach both edges.
    picture->setPixmap(QIcon(QStringLiteral(":/forms/images/about.svg")).pixmap(QSize(315, 43)));
    column->addWidget(picture);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(16, 8, 16, 0);
    column->addLayout(grid);
    QLabel* product = NewLabel(panel, "lbProdotto");
    QFont big = product->font();
    // The size is relative to the label's own font: 10 points become 16.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    product->setFont(big);
    grid->addWidget(product, 0, 0, 1, 2);
    grid->addWidget(NewLabel(panel, "lbversione", TAboutModel::VersionText()), 1, 0, 1, 2);
    grid->addWidget(NewLabel(panel, "lbLibreria", model.LibraryText()), 2, 0, 1, 2);
    grid->setRowMinimumHeight(3, 10);
    grid->addWidget(NewLabel(panel, "lbIdeato"), 4, 0, 1, 2);
    QLabel* maker = NewLabel(panel, "lbAzienda");
    QFont bold = maker->font();
    bold.setBold(true);
    maker->setFont(bold);
    grid->addWidget(maker, 5, 0, 1, 2);
    grid->addWidget(NewLabel(panel, "lbEmail"), 6, 0);
    grid->addWidget(NewLabel(panel, "lbIndirizzoEmail"), 6, 1);
    grid->addWidget(NewLabel(panel, "lbWeb"), 7, 0);
    grid->addWidget(NewLabel(panel, "lbSitoWeb"), 7, 1);
    // The second maker's texts are not known: its block stays hidden.
    for (const char* name :
         {"lbCollaborazione", "lbOrbetti", "lbEmail1", "lbIndirizzoOrbetti", "lbWeb1", "lbSitoOrbetti"})
        NewLabel(panel, name)->hide();
    grid->setRowMinimumHeight(8, 10);
    QLabel* rights = NewLabel(panel, "lbDiritti");
    rights->setWordWrap(true);
    grid->addWidget(rights, 9, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    column->addStretch(1);
    column->addWidget(ButtonPanel());
    ButtonPanel()->layout()->setContentsMargins(0, 0, 12, 0);
    AnnullaButton()->hide();

    // Copied after the panel's palette was set, so a link differs from the other labels only in
    // its text colour. A name for which the panel has no label is skipped.
    QPalette link = panel->palette();
    link.setColor(QPalette::WindowText, QColor(0x1d, 0x4f, 0x91));
    for (const QString& name : TAboutModel::MailLabels() + TAboutModel::WebLabels())
        if (auto* label = panel->findChild<QLabel*>(name)) {
            label->setCursor(Qt::PointingHandCursor);
            label->setPalette(link);
            label->installEventFilter(this);
        }
    FinishForm();
    setFixedWidth(315);
}

// QLabel has no clicked signal, so the release of a mouse button stands for the click. Returning
// true ends the event here: neither the base form's filter nor the label sees it. Other events go
// on to TFormDialog, whose own key and focus handling may depend on them.
bool Tfm_about::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease)
        if (auto* label = qobject_cast<QLabel*>(watched)) {
            TAboutModel::ContactClicked(label->objectName(), label->text());
            return true;
        }
    return TFormDialog::eventFilter(watched, event);
}
