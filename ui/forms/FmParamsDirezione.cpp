/*
 * Lets the user pick a direction from a combo box and shows the matching symbol below it. A new
 * choice goes to the model first, and Refresh then fetches the preview the model draws for it.
 */
#include "FmParamsDirezione.h"

#include "FormWidgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

QPixmap SymbolPreview(const QByteArray& symbolRecord, bool turned) {
    return QPixmap::fromImage(DirectionPreview(symbolRecord, turned));
}

TDirectionDialog::TDirectionDialog(TParamsDirezioneModel& model, QWidget* parent)
    : TFormDialog(model, parent), FModel(model) {
    auto* grid = new QGridLayout(this);
    grid->addWidget(NewLabel(this, "lbUtilizza"), 0, 0);
    QComboBox* combo = NewCombo(this, "ComboTipo");
    combo->addItems(model.ComboItems());
    combo->setCurrentIndex(model.ComboIndex());
    grid->addWidget(combo, 0, 1);
    FImage = NewLabel(this, "Image1");
    FImage->setAlignment(Qt::AlignCenter);
    grid->addWidget(FImage, 1, 0, 1, 2);
    grid->addWidget(ButtonPanel(), 2, 0, 1, 2);
    connect(combo, &QComboBox::currentIndexChanged, this, [this](int index) {
        FModel.ComboSelected(index);
        Refresh();
    });
    FinishForm(TFormKeys::NoButtonKeys);
}

void TDirectionDialog::Refresh() {
    FImage->setPixmap(QPixmap::fromImage(FModel.Preview()));
    // The pixmap can change size with the choice, so the dialog is fitted to it again.
    adjustSize();
}
