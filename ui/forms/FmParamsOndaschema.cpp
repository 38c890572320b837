/*
 * Builds the pages that the model lists and ties their controls to it by control name. Edit and
 * Check make the common fields: they read the starting value from the model and report later
 * changes under the same name. Refresh updates what depends on other settings, namely font
 * descriptions and the enabled state of the proxy fields and the update period. Pages left out
 * leave their members null or empty, which Refresh and ShowLogo allow for. ShowLogo reads and
 * scales the logo's picture separately, since it comes from a file and not from the model.
 */
#include "FmParamsOndaschema.h"

#include "Canvas.h"
#include "FileAccess.h"
#include "FormWidgets.h"
#include "OndaError.h"
#include "OpenTemplate.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {


} // namespace

// Makes a line edit whose object name is also its key in the model. textEdited fires for typing
// and not for setText, so code that sets the text itself must call TextEdited too, as the browse
// button does.
QLineEdit* Tfm_params_ondaschema::Edit(QWidget* parent, const char* name) {
    QLineEdit* edit = NewEdit(parent, name);
    const QString control = QLatin1String(name);
    edit->setText(FModel.Text(control));
    connect(edit, &QLineEdit::textEdited, this, [this, control](const QString& text) { FModel.TextEdited(control, text); });
    return edit;
}

// The box gets its state before the signal is connected, so building the form neither writes to
// the model nor calls Refresh. Later toggles call Refresh, because a box may decide whether other
// controls are enabled.
QWidget* Tfm_params_ondaschema::Check(QWidget* parent, const char* name) {
    auto* box = new QCheckBox(parent);
    const QString control = QLatin1String(name);
    box->setObjectName(control);
    box->setChecked(FModel.Checked(control));
    connect(box, &QCheckBox::toggled, this, [this, control](bool on) {
        FModel.SetChecked(control, on);
        Refresh();
    });
    return box;
}

Tfm_params_ondaschema::Tfm_params_ondaschema(TParamsOndaschemaModel& model, QWidget* parent)
    : TFormDialog(model, parent), FModel(model) {
    QTabWidget* pages = NewPageControl(this, ButtonPanel());
    const QStringList& shown = model.Pages();

    if (shown.contains(QStringLiteral("tbEditor"))) {
        QWidget* editor = NewPage(pages, "tbEditor");
        auto* editorLayout = new QVBoxLayout(editor);
        QGroupBox* inserts = NewGroup(editor, "grInserimenti");
        auto* insertsLayout = new QVBoxLayout(inserts);
        for (const char* name : {"ckEticDisp", "ckEticCavi", "ckLunghezzaAutomatica"})
            insertsLayout->addWidget(Check(inserts, name));
        editorLayout->addWidget(inserts);
        QGroupBox* fonts = NewGroup(editor, "grFont");
        auto* fontsGrid = new QGridLayout(fonts);
        // Matched by position with FontButtons(): the label in row 2 describes the third font
        // button. A change in the order of one list needs the same change in the other.
        const char* labels[] = {"lbEtichettaDispositivi", "lbEtichettaCavo", "lbTestPoint", "lbProgressiveID",
                                "lbProgressiveIDSmall"};
        for (int row = 0; row < 5; ++row) {
            const QString button = QLatin1String(TParamsOndaschemaModel::FontButtons()[size_t(row)]);
            fontsGrid->addWidget(NewLabel(fonts, labels[row]), row, 0);
            auto* text = new QLabel(model.FontText(button), fonts);
            // Kept under the button's name, so Refresh can ask the model for the new description
            // after a font has been picked.
            FFontTexts[button] = text;
            fontsGrid->addWidget(text, row, 1);
            QPushButton* pick = NewButton(fonts, TParamsOndaschemaModel::FontButtons()[size_t(row)], QStringLiteral("..."));
            pick->setMaximumWidth(30);
            connect(pick, &QPushButton::clicked, this, [this, button] {
                if (FModel.PickFont(button)) Refresh();
            });
            fontsGrid->addWidget(pick, row, 2);
        }
        fontsGrid->setColumnStretch(1, 1);
        editorLayout->addWidget(fonts);
        QGroupBox* deletion = NewGroup(editor, "grEliminazione");
        auto* deletionLayout = new QVBoxLayout(deletion);
        deletionLayout->addWidget(Check(deletion, "ckConfermaElimina"));
        editorLayout->addWidget(deletion);
        auto* beep = new QGroupBox(editor);
        auto* beepLayout = new QVBoxLayout(beep);
        beepLayout->addWidget(Check(beep, "ckBeepOnConnect"));
        editorLayout->addWidget(beep);
    }

    if (shown.contains(QStringLiteral("tbDatiUtente"))) {
        QWidget* user = NewPage(pages, "tbDatiUtente");
        auto* userLayout = new QVBoxLayout(user);
        QGroupBox* data = NewGroup(user, "grUtente");
        auto* grid = new QGridLayout(data);
        grid->addWidget(NewLabel(data, "lbAzienda"), 0, 0);
        grid->addWidget(Edit(data, "edRagioneSociale"), 0, 1, 1, 2);
        grid->addWidget(NewLabel(data, "lbIndirizzo"), 1, 0, Qt::AlignTop);
        auto* address = new QPlainTextEdit(data);
        address->setObjectName(QStringLiteral("MemoIndirizzo"));
        address->setTabChangesFocus(true);
        address->setPlainText(model.Text(QStringLiteral("MemoIndirizzo")));
        address->setMaximumHeight(70);
        // Unlike textEdited of a line edit, textChanged also fires for setPlainText, so it is
        // connected after the text has been filled in.
        connect(address, &QPlainTextEdit::textChanged, this, [this, address] {
            FModel.TextEdited(QStringLiteral("MemoIndirizzo"), address->toPlainText());
        });
        grid->addWidget(address, 1, 1, 1, 2);
        const std::pair<const char*, const char*> rows[] = {{"lbPIVA", "edPIVA"},
                                                            {"lbContatto1", "edContatto1"},
                                                            {"lbContatto2", "edContatto2"},
                                                            {"lbContatto3", "edContatto3"},
                                                            {"lbContatto4", "edContatto4"}};
        // Rows 0 and 1 hold the company and the address. The five pairs take rows 2 to 6, which
        // leaves row 7 for the logo's path and row 8 for its picture.
        int row = 2;
        for (const auto& [label, edit] : rows) {
            grid->addWidget(NewLabel(data, label), row, 0);
            grid->addWidget(Edit(data, edit), row++, 1, 1, 2);
        }
        grid->addWidget(NewLabel(data, "lbLogo"), row, 0);
        FLogoPath = Edit(data, "edPathLogo");
        // The model receives the path with each edit, but the picture is loaded when editing ends,
        // by Enter or loss of focus, so half-typed paths are not read from disk.
        connect(FLogoPath, &QLineEdit::editingFinished, this, [this] { ShowLogo(FLogoPath->text()); });
        grid->addWidget(FLogoPath, row, 1);
        QPushButton* browse = NewButton(data, "Button1", QStringLiteral("..."));
        browse->setMaximumWidth(30);
        connect(browse, &QPushButton::clicked, this, [this] {
            TFileRequest request;
            request.Filter = QStringLiteral("Immagini|*.bmp;*.jpg;*.jpeg;*.png;*.gif");
            request.FileName = FLogoPath->text();
            request.TemplatePreview = true;
            // When the dialog returns false, the path, the model and the picture stay as they
            // were.
            if (!UIServices().OpenFileDialog(request)) return;
            FLogoPath->setText(request.FileName);
            // setText emits neither textEdited nor editingFinished, so the model and the picture
            // are updated by hand here.
            FModel.TextEdited(QStringLiteral("edPathLogo"), request.FileName);
            ShowLogo(request.FileName);
        });
        grid->addWidget(browse, row++, 2);
        FLogo = NewLabel(data, "Logo");
        FLogo->setFixedSize(169, 81);
        FLogo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(FLogo, row, 1, 1, 2);
        userLayout->addWidget(data);
        // Comes after FLogo has been created, since ShowLogo does nothing while that pointer is
        // null.
        ShowLogo(model.Text(QStringLiteral("edPathLogo")));
    }

    if (shown.contains(QStringLiteral("tbCavi"))) {
        QWidget* cables = NewPage(pages, "tbCavi");
        auto* cablesLayout = new QVBoxLayout(cables);
        QGroupBox* group = NewGroup(cables, "grCavi");
        auto* grid = new QGridLayout(group);
        const char* labels[] = {"lbCavoCoassiale", "lbFibraOttica", "lbCavoGrafico"};
        for (int row = 0; row < 3; ++row) {
            const char* name = TParamsOndaschemaModel::CableCombos()[size_t(row)];
            const QString comboName = QLatin1String(name);
            grid->addWidget(NewLabel(group, labels[row]), row, 0);
            QComboBox* combo = NewCombo(group, name);
            // Filled and set to the model's cable before connecting; otherwise the first entry,
            // selected by adding the items, would be reported as the user's choice.
            combo->addItems(model.CableRows(comboName));
            combo->setCurrentIndex(model.CableSelected(comboName));
            combo->setMinimumWidth(320);
            connect(combo, &QComboBox::currentIndexChanged, this,
                    [this, comboName](int index) { FModel.SelectCable(comboName, index); });
            grid->addWidget(combo, row, 1);
        }
        cablesLayout->addWidget(group);
        cablesLayout->addStretch();
    }

    if (shown.contains(QStringLiteral("tbAggiornamento"))) {
        QWidget* update = NewPage(pages, "tbAggiornamento");
        auto* updateLayout = new QVBoxLayout(update);
        QGroupBox* http = NewGroup(update, "grHTTP");
        auto* httpLayout = new QVBoxLayout(http);
        QGroupBox* proxy = NewGroup(http, "grProxy");
        auto* grid = new QGridLayout(proxy);
        grid->addWidget(Check(proxy, "ckProxy"), 0, 0, 1, 2);
        const std::pair<const char*, const char*> rows[] = {
            {"lbHost", "edProxyHost"}, {"lbPort", "edProxyPort"}, {"lbUser", "edProxyUser"}, {"lbPass", "edProxyPass"}};
        int row = 1;
        for (const auto& [label, edit] : rows) {
            QLabel* caption = NewLabel(proxy, label);
            QLineEdit* field = Edit(proxy, edit);
            if (QLatin1String(edit) == QLatin1String("edProxyPass")) field->setEchoMode(QLineEdit::Password);
            grid->addWidget(caption, row, 0);
            grid->addWidget(field, row++, 1);
            // The caption is stored along with its field, so that Refresh greys out both when the
            // proxy is off.
            FProxyControls.push_back(caption);
            FProxyControls.push_back(field);
        }
        httpLayout->addWidget(proxy);
        updateLayout->addWidget(http);
        QGroupBox* schedule = NewGroup(update, "GroupBoxUpdate");
        auto* scheduleLayout = new QVBoxLayout(schedule);
        scheduleLayout->addWidget(Check(schedule, "ckAutoUpdate"));
        QGroupBox* period = NewGroup(schedule, "rgAutoUpdate");
        auto* periodLayout = new QVBoxLayout(period);
        auto* periods = new QButtonGroup(period);
        for (int item = 0; item < 5; ++item) {
            auto* button = new QRadioButton(period);
            button->setObjectName(QStringLiteral("rgAutoUpdate%1").arg(item));
            // The button's id in the group is the period number exchanged with the model, 0 for
            // the first button to 4 for the last.
            periods->addButton(button, item);
            periodLayout->addWidget(button);
        }
        // A period outside 0 to 4 has no button: the lookup gives null and none is checked.
        if (QAbstractButton* chosen = periods->button(model.Period())) chosen->setChecked(true);
        connect(periods, &QButtonGroup::idClicked, this, [this](int item) { FModel.SetPeriod(item); });
        scheduleLayout->addWidget(period);
        FPeriod = period;
        updateLayout->addWidget(schedule);
        updateLayout->addStretch();
    }
    // Sets the enabled state of the proxy fields and the period, which the code above leaves at
    // its default.
    Refresh();
    FinishForm();
    // The start page is found by object name. If it was not built, the loop changes nothing.
    for (int page = 0; page < pages->count(); ++page)
        if (pages->widget(page)->objectName() == model.StartPage()) pages->setCurrentIndex(page);
}

// Reads the file into memory, checks the picture's dimensions, and then decodes and scales it. A
// failure at any of these steps ends with a null picture and a hidden label, without a message.
void Tfm_params_ondaschema::ShowLogo(const QString& path) {
    if (!FLogo) return;
    // Through the bounded read, as the template previews: a device or a huge file is no logo.
    QByteArray bytes;
    // A failed read leaves the bytes empty, just as an empty path does, and both cases are caught
    // by the test before decoding.
    if (!path.isEmpty()) try {
            bytes = ReadWholeFile(path, MaxPreviewFileBytes);
        } catch (const EOndaError&) {
        }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Taken from the image's header where the format allows, before the pixels are decoded, so
    // that an oversized picture can be turned down without allocating memory for it.
    const QSize size = reader.size();
    const QSize fitted = TParamsOndaschemaModel::FitLogo(size);
    QImage picture;
    // The product is computed in 64 bits: 50000 by 50000 is 2,500,000,000, beyond the range of a
    // 32-bit int.
    if (!bytes.isEmpty() && fitted.isValid() && int64_t(size.width()) * size.height() <= MaxRenderPixels)
        picture = reader.read();
    if (picture.isNull()) {
        FLogo->hide();
        return;
    }
    // The aspect ratio is ignored because FitLogo has already settled both sides of the target
    // size.
    FLogo->setPixmap(QPixmap::fromImage(picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    FLogo->show();
}

// Font texts are read again from the model. The edits and check boxes are not, as they report
// their own changes and already show them.
void Tfm_params_ondaschema::Refresh() {
    for (const auto& [button, text] : FFontTexts) text->setText(FModel.FontText(button));
    for (QWidget* control : FProxyControls) control->setEnabled(FModel.ProxyEnabled());
    if (FPeriod) FPeriod->setEnabled(FModel.PeriodEnabled());
}
