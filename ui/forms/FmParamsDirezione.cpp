#include "FmParamsDirezione.h"

#include "Canvas.h"
#include "FigureBlocks.h"
#include "FormWidgets.h"
#include "ImmagineSimbolo.h"
#include "JCad.h"
#include "Metafile.h"
#include "OndaError.h"

#include <QComboBox>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <cmath>

QPixmap SymbolPreview(const QByteArray& symbolRecord, bool turned) {
    if (symbolRecord.isEmpty()) return {};
    try {
        TJCad cad(nullptr, nullptr, nullptr, nullptr, false);
        cad.ApplyPageSetup(11, 1, 0, 0, 0, 0, 1000, 1000);
        TMemoryStream stream(symbolRecord);
        std::unique_ptr<TMSImmagine> image = TMSImmagine::LoadFromStream(stream);
        TFigure* block = PlaceSymbolBlock(*image, slBase, cad, 12, 12);
        if (!block) return {};
        if (turned) {
            int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
            block->GetExtent(maxX, maxY, minX, minY);
            block->RotateBy(1800, TPoint{(minX + maxX) / 2, (minY + maxY) / 2});
        }
        cad.SelectAll(0);
        const std::unique_ptr<TMetafile> picture = cad.GetSelectionMetafile();
        if (!picture) return {};
        picture->SetMMWidth(static_cast<int>(std::lround(picture->MMWidth() / 100.0 * 1.5)) * 100);
        picture->SetMMHeight(static_cast<int>(std::lround(picture->MMHeight() / 100.0 * 1.5)) * 100);
        // A symbol is a few centimetres; a picture beyond a screen is no symbol to preview.
        constexpr int MaxSide = 4096;
        if (picture->Width() <= 0 || picture->Height() <= 0 || picture->Width() > MaxSide ||
            picture->Height() > MaxSide)
            return {};
        QImage shown(picture->Width(), picture->Height(), QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::white);
        {
            TQtCanvas canvas(shown);
            picture->Draw(canvas, 0, 0, shown.width(), shown.height());
        }
        return QPixmap::fromImage(shown);
    } catch (const EOndaError&) {
        return {};
    }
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
    FImage->setPixmap(SymbolPreview(FModel.SymbolStream(), FModel.PreviewTurned()));
    adjustSize();
}
