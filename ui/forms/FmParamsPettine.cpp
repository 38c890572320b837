/*
 * Edits a count and a choice between two sides, with a drawn picture for the chosen side. The
 * arrow buttons and the Up and Down keys both lead to Step, which asks the model to accept the new
 * count. The radio buttons set the side in the model. Refresh then shows the model's count and
 * side, so the controls hold no state of their own that matters.
 */
#include "FmParamsPettine.h"

#include "FormWidgets.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The picture of a side, the signal running left to right: the single cables gathered into the
// thick multi-conductor cable (input side), or the multi-conductor cable spread to them.
QPixmap CombPicture(bool input) {
    // The two pictures mirror each other in a width of 120. For the input, thin lines run from x
    // 10 at heights 16, 32, 48 and 64 to the point (80, 40), and the thick line goes on to 112;
    // for the output, 10, 80 and 112 become 110, 40 and 8.
    QPixmap picture(120, 80);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const int join = input ? 80 : 40;
    const int singleEnd = input ? 10 : 110;
    painter.setPen(QPen(Qt::black, 1.5));
    for (int i = 0; i < 4; ++i) {
        const int y = 16 + i * 16;
        painter.drawLine(singleEnd, y, join, 40);
    }
    painter.setPen(QPen(Qt::black, 6));
    painter.drawLine(join, 40, input ? 112 : 8, 40);
    return picture;
}

} // namespace

Tfm_params_pettine::Tfm_params_pettine(TParamsPettineModel& model, QWidget* parent)
    : TFormDialog(model, parent), FModel(model) {
    auto* grid = new QGridLayout(this);
    grid->addWidget(NewLabel(this, "lbNumero"), 0, 0);
    FEditNumero = NewEdit(this, "EditNumero");
    FEditNumero->setReadOnly(true);
    FEditNumero->setMaximumWidth(60);
    FEditNumero->installEventFilter(this);
    grid->addWidget(FEditNumero, 0, 1);
    auto* upDown = new QWidget(this);
    upDown->setObjectName(QStringLiteral("UpDown1"));
    auto* arrows = new QVBoxLayout(upDown);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    for (const auto& [arrow, delta] : {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
        auto* button = new QToolButton(upDown);
        button->setArrowType(arrow);
        button->setAutoRepeat(true);
        // Clicking an arrow leaves the focus where it is, so the Up and Down keys keep working in
        // the number field.
        button->setFocusPolicy(Qt::NoFocus);
        arrows->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, step = delta] { Step(step); });
    }
    grid->addWidget(upDown, 0, 2, Qt::AlignLeft);

    QGroupBox* side = NewGroup(this, "grPettine");
    auto* sides = new QGridLayout(side);
    FIngresso = new QRadioButton(side);
    FIngresso->setObjectName(QStringLiteral("RadioIngresso"));
    FUscita = new QRadioButton(side);
    FUscita->setObjectName(QStringLiteral("RadioUscita"));
    FImmagineIngresso = NewLabel(side, "ImmagineIngresso");
    FImmagineIngresso->setPixmap(CombPicture(true));
    FImmagineUscita = NewLabel(side, "ImmagineUscita");
    FImmagineUscita->setPixmap(CombPicture(false));
    sides->addWidget(FIngresso, 0, 0);
    sides->addWidget(FUscita, 1, 0);
    // Both pictures occupy the same cells, and Refresh makes one of them visible.
    sides->addWidget(FImmagineIngresso, 0, 1, 2, 1);
    sides->addWidget(FImmagineUscita, 0, 1, 2, 1);
    grid->addWidget(side, 1, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    grid->addWidget(ButtonPanel(), 2, 0, 1, 4);
    // Choosing one button switches the other off, and both emit toggled. The model is set just by
    // the button going on, so the other's signal cannot reverse the choice.
    connect(FIngresso, &QRadioButton::toggled, this, [this](bool on) {
        if (on) FModel.SetSide(true);
        Refresh();
    });
    connect(FUscita, &QRadioButton::toggled, this, [this](bool on) {
        if (on) FModel.SetSide(false);
        Refresh();
    });
    FinishForm(TFormKeys::NoButtonKeys);
}

void Tfm_params_pettine::Step(int delta) {
    // From 5, the up arrow asks for 6. If the model answers false, the number shown stays as it
    // is.
    if (FModel.UpDown1ChangingEx(FModel.GetCount() + delta)) Refresh();
}

void Tfm_params_pettine::Refresh() {
    FEditNumero->setText(QString::number(FModel.GetCount()));
    const bool input = FModel.GetIsInput();
    // setChecked emits toggled only on a real change, so the calls of Refresh from the toggled
    // handlers come to an end.
    FIngresso->setChecked(input);
    FUscita->setChecked(!input);
    FImmagineIngresso->setVisible(input);
    FImmagineUscita->setVisible(!input);
}

bool Tfm_params_pettine::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FEditNumero && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            // The key is consumed here and does not reach the line edit.
            return true;
        }
    }
    return TFormDialog::eventFilter(watched, event);
}
