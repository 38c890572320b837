/*
 * Builds a two-page sheet in a single pass over the model's values. Each value becomes a caption
 * and a text side by side, on the general or the statistics page as its flag tells, and the
 * constructor does all of this itself.
 */
#include "FmSchedaLibreria.h"

#include "FormWidgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

Tfm_scheda_libreria::Tfm_scheda_libreria(TSchedaLibreriaModel& model, QWidget* parent)
    : TFormDialog(model, parent) {
    QTabWidget* pages = NewPageControl(this, ButtonPanel());
    QWidget* general = NewPage(pages, "tbGenerale");
    QWidget* statistics = NewPage(pages, "tbStatistiche");
    auto* generalGrid = new QGridLayout(general);
    auto* statisticsGrid = new QGridLayout(statistics);
    int generalRow = 0;
    int statisticsRow = 0;
    for (const TSchedaLibreriaModel::TValue& value : model.Values()) {
        QWidget* page = value.Statistics ? statistics : general;
        QGridLayout* grid = value.Statistics ? statisticsGrid : generalGrid;
        // A reference to the chosen page's own counter, so the row++ below moves that page on and
        // leaves the other: a general, a statistics and a general value land on rows 0, 0 and 1.
        int& row = value.Statistics ? statisticsRow : generalRow;
        // The GUID's caption is the resource's own text.
        QLabel* caption = NewLabel(page, value.Caption,
                                   QLatin1String(value.Caption) == QLatin1String("lbNome") ? QStringLiteral("GUID")
                                                                                          : QString());
        QLabel* shown = NewLabel(page, value.Value, value.Text);
        // A QLabel guesses the format of its text by default; this shows a value that looks like
        // markup as it is written.
        shown->setTextFormat(Qt::PlainText);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        shown->setWordWrap(QLatin1String(value.Value) == QLatin1String("Descrizione"));
        caption->setVisible(value.Shown);
        shown->setVisible(value.Shown);
        grid->addWidget(caption, row, 0, Qt::AlignTop);
        grid->addWidget(shown, row++, 1);
    }
    for (QGridLayout* grid : {generalGrid, statisticsGrid}) {
        grid->setColumnStretch(1, 1);
        // With values on rows 0 to 3, rowCount() is 4: the stretch goes to a row that holds
        // nothing, so spare height gathers below the values.
        grid->setRowStretch(grid->rowCount(), 1);
    }
    // Only OK closes the sheet.
    AnnullaButton()->hide();
    FinishForm();
    pages->setCurrentIndex(0);
    resize(420, 300);
}
