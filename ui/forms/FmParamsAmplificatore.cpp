/*
 * Shows the entries of the model's Frames() as a column of framed panels inside a scroll area,
 * with the button row kept below it. A panel holds only the index of its entry and looks the entry
 * up again on refresh. Typed values go straight to the model through ValueEdited; a pad press goes
 * through PlugInClick, after which the pads of that frame are read back from the model.
 */
#include "FmParamsAmplificatore.h"

#include "FormWidgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

TStageFrameView::TStageFrameView(TParamsAmplificatoreModel& model, int frame, QWidget* parent)
    : QFrame(parent), FModel(model), FFrame(frame) {
    const TParamsAmplificatoreModel::TFrame& shown = model.Frames()[static_cast<size_t>(frame)];
    setObjectName(shown.Name);
    setProperty("frameClass", shown.ClassName);
    setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(this);
    grid->addWidget(NewLabel(this, "lbBanda", shown.Band), 0, 0, 1, 8);
    // Amplifier stages: one value a row with its pads; interstages: two values a row.
    const int perRow = shown.Kind == QLatin1Char('I') ? 2 : 1;
    for (int i = 0; i < static_cast<int>(shown.Values.size()); ++i) {
        const TParamsAmplificatoreModel::TValue& value = shown.Values[static_cast<size_t>(i)];
        // A value spans four grid columns: label, field, unit and a spare one. With two values a
        // row, i = 3 lands in row 1 + 3 / 2 = 2 and column (3 % 2) * 4 = 4. With one value a row
        // the column stays 0, which leaves columns 4 and 5 to the pads.
        const int row = 1 + i / perRow;
        const int column = (i % perRow) * 4;
        QLabel* label = NewLabel(this, qPrintable(value.Label), value.LabelText);
        label->setEnabled(value.Adjustable);
        QLineEdit* edit = NewEdit(this, qPrintable(value.Edit));
        edit->setText(value.Text);
        edit->setEnabled(value.Adjustable);
        edit->setMaximumWidth(80);
        grid->addWidget(label, row, column);
        grid->addWidget(edit, row, column + 1);
        if (shown.Kind != QLatin1Char('U'))
            grid->addWidget(new QLabel(QStringLiteral("dB"), this), row, column + 2);
        connect(edit, &QLineEdit::textEdited, this,
                [this, i](const QString& text) { FModel.ValueEdited(FFrame, i, text); });
    }
    if (shown.Kind == QLatin1Char('A')) {
        // A pad that is not present is still created and merely hidden, so that positions in FPads
        // match those in PlugIns, as Refresh needs. The pads form two rows of two: button 3 goes
        // to row 2, column 5.
        for (int button = 0; button < 4; ++button) {
            const TParamsAmplificatoreModel::TPlugIn& pad = shown.PlugIns[static_cast<size_t>(button)];
            auto* tool = new QToolButton(this);
            tool->setObjectName(pad.Button);
            tool->setText(pad.Caption);
            tool->setCheckable(true);
            tool->setVisible(pad.Present);
            grid->addWidget(tool, 1 + button / 2, 4 + button % 2);
            // The checkable button has already toggled itself when clicked arrives; Refresh
            // replaces that with the model's answer, for the other pads of the frame too.
            connect(tool, &QToolButton::clicked, this, [this, button] {
                FModel.PlugInClick(FFrame, button);
                Refresh();
            });
            FPads.push_back(tool);
        }
    }
    grid->setColumnStretch(7, 1);
    Refresh();
}

// setChecked does not emit clicked, so this cannot set off PlugInClick again. FPads stays empty
// for kinds other than 'A'.
void TStageFrameView::Refresh() {
    const TParamsAmplificatoreModel::TFrame& shown = FModel.Frames()[static_cast<size_t>(FFrame)];
    for (size_t button = 0; button < FPads.size(); ++button)
        FPads[button]->setChecked(shown.PlugIns[button].Down);
}

Tfm_params_amplificatore::Tfm_params_amplificatore(TParamsAmplificatoreModel& model, QWidget* parent)
    : TFormDialog(model, parent) {
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scrolling panel only holds the frames: the focus goes to their fields.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* panel = new QWidget(scroll);
    panel->setObjectName(QStringLiteral("PanelFrame"));
    auto* frames = new QVBoxLayout(panel);
    frames->setContentsMargins(0, 0, 0, 0);
    for (int frame = 0; frame < static_cast<int>(model.Frames().size()); ++frame) {
        auto* view = new TStageFrameView(model, frame, panel);
        frames->addWidget(view);
        FFrames.push_back(view);
    }
    frames->addStretch(1);
    scroll->setWidget(panel);
    layout->addWidget(scroll, 1);
    layout->addWidget(ButtonPanel());
    // The form grows with its frames up to 80 % of the screen's height, then scrolls.
    const int panelHeight = panel->sizeHint().height();
    const int limit = screen() ? qRound(0.8 * screen()->availableGeometry().height()) : panelHeight;
    const int buttons =
        ButtonPanel()->sizeHint().height() + layout->spacing() + 2 * layout->contentsMargins().top();
    // With 1000 pixels available the limit is 800; if the buttons and margins take 60, at most 740
    // are asked for. The max with 0 avoids a negative height on a very low screen.
    scroll->setMinimumHeight(std::min(panelHeight, std::max(0, limit - buttons)));
    // With the horizontal bar switched off, a part of the panel beyond the visible width could not
    // be scrolled to, so room for the vertical bar is added.
    scroll->setMinimumWidth(panel->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width());
    FinishForm(TFormKeys::NoButtonKeys);
}

void Tfm_params_amplificatore::Refresh() {
    for (TStageFrameView* frame : FFrames)
        frame->Refresh();
}
