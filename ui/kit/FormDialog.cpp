#include "FormDialog.h"

#include "Localizzazione.h"
#include "WidgetTextApplier.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <vector>

TFormDialog::TFormDialog(TFormModel& model, QWidget* parent) : QDialog(parent), FModel(model) {
    setObjectName(model.FormClass());
    FPanelButton = new QWidget(this);
    FPanelButton->setObjectName(QStringLiteral("PanelButton"));
    auto* buttons = new QHBoxLayout(FPanelButton);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    FOKButton = new QPushButton(FPanelButton);
    FOKButton->setObjectName(QStringLiteral("OKButton"));
    FAnnullaButton = new QPushButton(FPanelButton);
    FAnnullaButton->setObjectName(QStringLiteral("AnnullaButton"));
    buttons->addWidget(FOKButton);
    buttons->addWidget(FAnnullaButton);
    connect(FOKButton, &QPushButton::clicked, this, &TFormDialog::OKButtonClick);
    connect(FAnnullaButton, &QPushButton::clicked, this, &TFormDialog::AnnullaButtonClick);
    FFocusConnection = connect(qApp, &QApplication::focusChanged, this, &TFormDialog::FocusChanged);
}

TFormDialog::~TFormDialog() {
    // The controls are freed after this part of the form: a focused one losing its focus then
    // must not reach a form that is no longer one.
    disconnect(FFocusConnection);
}

QWidget* TFormDialog::Control(const QString& name) const {
    QWidget* found = const_cast<TFormDialog*>(this);
    for (const QString& part : name.split(QLatin1Char('/'))) {
        found = found->findChild<QWidget*>(part);
        if (!found) return nullptr;
    }
    return found;
}

void TFormDialog::FinishForm(TFormKeys keys) {
    FKeys = keys;
    ApplyFormTexts(*this, FModel.FormClass());
    setWindowTitle(windowTitle() + FModel.TitleSuffix());
    // Grids are made with their fixed row, which takes the headings; the headings then go to the
    // grid's header, which stays in place while the rows scroll.
    for (QTableWidget* grid : findChildren<QTableWidget*>()) {
        if (grid->rowCount() < 1) continue;
        for (int column = 0; column < grid->columnCount(); ++column) {
            const QTableWidgetItem* heading = grid->item(0, column);
            grid->setHorizontalHeaderItem(column,
                                          new QTableWidgetItem(heading ? heading->text() : QString()));
        }
        grid->removeRow(0);
        // A column is at least as wide as its heading, which stays as it is when rows are
        // selected (a highlighted heading is drawn bold, wider than its column).
        QHeaderView* header = grid->horizontalHeader();
        header->setHighlightSections(false);
        for (int column = 0; column < grid->columnCount(); ++column) {
            const QTableWidgetItem* heading = grid->horizontalHeaderItem(column);
            const int wanted =
                header->fontMetrics().horizontalAdvance(heading ? heading->text() : QString()) + 12;
            header->resizeSection(column, std::max(header->sectionSize(column), wanted));
        }
    }
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // The default button is drawn as such; the keys themselves are taken below.
    if (FKeys != TFormKeys::NoButtonKeys) FOKButton->setDefault(true);
    for (QWidget* field : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field) ||
            qobject_cast<QAbstractSpinBox*>(field))
            field->installEventFilter(this);
    ArrangeFocus();
    if (FModel.ReadOnly()) {
        FOKButton->setEnabled(false);
        FAnnullaButton->setEnabled(true);
    } else if (!FModel.CancelAllowed()) {
        FAnnullaButton->setEnabled(false);
        setWindowFlag(Qt::WindowCloseButtonHint, false);
    }
    Refresh();
}

void TFormDialog::ArrangeFocus() {
    // The controls in the order they were made, the buttons of PanelButton last; the focus
    // starts on the first control.
    std::vector<QWidget*> controls;
    for (QWidget* widget = nextInFocusChain(); widget && widget != this; widget = widget->nextInFocusChain())
        if ((widget->focusPolicy() & Qt::TabFocus) && !FPanelButton->isAncestorOf(widget))
            controls.push_back(widget);
    std::vector<QWidget*> buttons;
    for (QWidget* widget = FPanelButton->nextInFocusChain(); widget && widget != FPanelButton;
         widget = widget->nextInFocusChain())
        if (FPanelButton->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus))
            buttons.push_back(widget);
    if (controls.empty()) return;
    QWidget* previous = controls.back();
    for (QWidget* button : buttons) {
        setTabOrder(previous, button);
        previous = button;
    }
    for (QWidget* control : controls)
        if (control->isEnabled() && control->isVisibleTo(this)) {
            control->setFocus(Qt::TabFocusReason);
            break;
        }
}

void TFormDialog::ShowRefusal(const TRefusal& refusal) {
    if (refusal.Message >= 0)
        UIServices().MessageBox(refusal.Kind, QString(), FillPlaceholders(MessageText(refusal.Message)),
                                TMsgButtons::Ok);
    if (refusal.Focus.isEmpty()) return;
    if (QWidget* control = Control(refusal.Focus)) {
        control->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
    }
}

void TFormDialog::OKButtonClick() {
    if (FModel.ReadOnly()) return;
    FChecking = true;
    const TCheck refusal = FModel.OKButtonClick();
    if (refusal) {
        Refresh();
        ShowRefusal(*refusal);
    }
    FChecking = false;
    if (refusal) return;
    if (const int notice = FModel.OKNotice(); notice >= 0)
        UIServices().MessageBox(TMsgKind::Warning, QString(), FillPlaceholders(MessageText(notice)),
                                TMsgButtons::Ok);
    done(Accepted);
}

void TFormDialog::AnnullaButtonClick() {
    if (!FModel.CancelAllowed() && !FModel.ReadOnly()) return;
    FModel.AnnullaButtonClick();
    done(Rejected);
}

void TFormDialog::done(int result) {
    if (result != Accepted && !FModel.FormClose()) return;
    QDialog::done(FModel.Cancelled() ? Rejected : Accepted);
}

void TFormDialog::reject() {
    if (!FModel.CancelAllowed() && !FModel.ReadOnly()) return;
    FModel.AnnullaButtonClick();
    QDialog::reject();
}

void TFormDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        if (FKeys != TFormKeys::NoButtonKeys) reject();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        if (FKeys != TFormKeys::NoButtonKeys) PressDefault();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TFormDialog::PressDefault() {
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    if (!button || !isAncestorOf(button)) button = FOKButton;
    if (button->isEnabled() && button->isVisible()) button->click();
}

bool TFormDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (FKeys == TFormKeys::Dialog) {
                // The field's exit check is one of those OK runs.
                if (FOKButton->isEnabled()) FOKButton->click();
            } else {
                // Moved by a key, as Tab moves it: the style draws the button's focus frame only
                // where the window's focus last moved by the keyboard, which Qt marks for Tab
                // itself alone.
                window()->setAttribute(Qt::WA_KeyboardFocusChange);
                FOKButton->setFocus(Qt::TabFocusReason);
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString TFormDialog::CheckedControlOf(QWidget* widget) const {
    for (const QString& name : FModel.ExitChecked()) {
        const QWidget* control = Control(name);
        if (control && (widget == control || control->isAncestorOf(widget))) return name;
    }
    return QString();
}

void TFormDialog::FocusChanged(QWidget* old, QWidget* now) {
    if (FChecking || !old || !now || !isAncestorOf(old) || !isAncestorOf(now)) return;
    if (now == FOKButton || now == FAnnullaButton) return;
    const QString control = CheckedControlOf(old);
    if (control.isEmpty() || control == CheckedControlOf(now)) return;
    FChecking = true;
    if (const TCheck refusal = FModel.ExitCheck(control)) {
        // A refused entry may have brought back what was accepted before.
        Refresh();
        ShowRefusal(*refusal);
    }
    FChecking = false;
}
