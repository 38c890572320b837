#pragma once
// Tfm_fontdialog: the program's font picker over the installed fonts (TQtFontSource), and
// TFm_EditText: the text of a text figure, which opens the picker through the UI services.

#include "EditTextModel.h"
#include "FontDialogModel.h"
#include "FormDialog.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

// The installed fonts as QFontDatabase knows them; scripts from its writing systems.
class TQtFontSource : public IFontSource {
public:
    QStringList Families() const override;
    bool IsScalable(const QString& family) const override;
    QList<int> PointSizes(const QString& family) const override;
    std::vector<TFontScript> Scripts(const QString& family) const override;
};

class Tfm_fontdialog : public TFormDialog {
    Q_OBJECT
public:
    Tfm_fontdialog(TFontDialogModel& model, QWidget* parent = nullptr);

protected:
    void Refresh() override;

private:
    TFontDialogModel& FModel;
    QLineEdit* FName = nullptr;
    QLineEdit* FSize = nullptr;
    QListWidget* FNames = nullptr;
    QListWidget* FSizes = nullptr;
    QComboBox* FScripts = nullptr;
    QWidget* FSample = nullptr;
};

class TFm_EditText : public TFormDialog {
    Q_OBJECT
public:
    TFm_EditText(TEditTextModel& model, QWidget* parent = nullptr);

private:
    void FontButtonClick();
    void ShowFont();

    TEditTextModel& FModel;
    QLineEdit* FEdit = nullptr;
    QPlainTextEdit* FMemo = nullptr;
};
