/*
 * Builds the dialog where the user picks one of three sets of limits, edits the limits in a grid,
 * and sets two options for the results. User actions go straight to the model, which holds the
 * values; Refresh copies the model back into the buttons and edits, so a newly chosen set reaches
 * the grid that way. The constructor must create the buttons and edits before it calls Refresh.
 */
#include "FmRangeCalcolo.h"

#include "FormWidgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

Tfm_rangecalcolo::Tfm_rangecalcolo(TRangeCalcoloModel& model, QWidget* parent)
    : TFormDialog(model, parent), FModel(model) {
    auto* layout = new QVBoxLayout(this);
    auto* sets = new QHBoxLayout;
    const char* setNames[] = {"rbStandard", "rbQM", "rbCustom"};
    auto* setGroup = new QButtonGroup(this);
    for (int set = 0; set < 3; ++set) {
        FSets[set] = new QRadioButton(this);
        FSets[set]->setObjectName(QLatin1String(setNames[set]));
        setGroup->addButton(FSets[set], set);
        sets->addWidget(FSets[set]);
    }
    sets->addStretch();
    layout->addLayout(sets);
    // idClicked comes from a click and not from setChecked, so Refresh can move the mark without
    // choosing a set again.
    connect(setGroup, &QButtonGroup::idClicked, this,
            [this](int set) { Choose(static_cast<TRangeCalcoloModel::TSet>(set)); });

    auto* grid = new QGridLayout;
    const char* columns[] = {"lbPAL", "lbNTSC", "lbSECAM", "lbCOFDM", "lbQAM", "lbAnSAT", "lbQPSK"};
    const char* rows[] = {"lbLivMin", "lbLivMax", "lbScarto", "lbCN", "lbCSO", "lbCTB"};
    for (int c = 0; c < TNormativa::ColumnCount; ++c)
        grid->addWidget(NewLabel(this, columns[c]), 0, c + 1, Qt::AlignCenter);
    for (int r = 0; r < TNormativa::GroupCount; ++r) {
        grid->addWidget(NewLabel(this, rows[r]), r + 1, 0);
        for (int c = 0; c < TNormativa::ColumnCount; ++c) {
            // Cells are numbered row by row, so the second row starts at ColumnCount. FEdits is
            // filled in the same order, and Refresh relies on that when it pairs FEdits[i] with
            // Text(i).
            const int index = r * TNormativa::ColumnCount + c;
            auto* edit = new QLineEdit(this);
            edit->setObjectName(TRangeCalcoloModel::EditName(index));
            edit->setMaximumWidth(70);
            // textEdited is sent for typing and not for setText, so the texts Refresh writes do
            // not return to the model as edits.
            connect(edit, &QLineEdit::textEdited, this,
                    [this, index](const QString& text) { FModel.Edited(index, text); });
            grid->addWidget(edit, r + 1, c + 1);
            FEdits.push_back(edit);
        }
    }
    layout->addLayout(grid);

    auto* outlets = new QCheckBox(this);
    outlets->setObjectName(QStringLiteral("ckPrese"));
    // Set before the connect, since toggled would also report this initial value.
    outlets->setChecked(model.ValuesAtOutletsOnly());
    connect(outlets, &QCheckBox::toggled, this, [this](bool on) { FModel.SetValuesAtOutletsOnly(on); });
    layout->addWidget(outlets);
    QGroupBox* colouring = NewGroup(this, "rgColora");
    auto* colouringLayout = new QVBoxLayout(colouring);
    auto* colours = new QButtonGroup(colouring);
    for (int item = 0; item < 2; ++item) {
        auto* button = new QRadioButton(colouring);
        button->setObjectName(QStringLiteral("rgColora%1").arg(item));
        colours->addButton(button, item);
        colouringLayout->addWidget(button);
    }
    colours->button(model.ColourByQuality() ? 1 : 0)->setChecked(true);
    connect(colours, &QButtonGroup::idClicked, this, [this](int item) { FModel.SetColourByQuality(item != 0); });
    layout->addWidget(colouring);
    layout->addWidget(ButtonPanel());
    Refresh();
    FinishForm();
}

void Tfm_rangecalcolo::Choose(TRangeCalcoloModel::TSet set) {
    // The clicked button has already taken the mark, so Refresh runs even after a refusal: the
    // mark goes to the set in Shown() before the message appears.
    const TCheck refusal = FModel.Choose(set);
    Refresh();
    if (refusal) ShowRefusal(*refusal);
}

void Tfm_rangecalcolo::Refresh() {
    for (int set = 0; set < 3; ++set) {
        const QSignalBlocker blocker(FSets[set]);
        // The marked button of an exclusive group ignores setChecked(false); it loses the mark
        // when another is checked. Going from 0 to 2, the call for 0 does nothing and the call for
        // 2 clears 0.
        FSets[set]->setChecked(FModel.Shown() == set);
    }
    const bool readOnly = FModel.ValuesReadOnly();
    for (size_t i = 0; i < FEdits.size(); ++i) {
        FEdits[i]->setText(FModel.Text(int(i)));
        FEdits[i]->setReadOnly(readOnly);
        FEdits[i]->setEnabled(!readOnly);
    }
}
