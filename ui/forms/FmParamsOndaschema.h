#pragma once
// Tfm_params_ondaschema: the program's options on four pages (editor, user data, default
// cables, update), or the update page alone.

#include "FormDialog.h"
#include "ParamsOndaschemaModel.h"

#include <map>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

class Tfm_params_ondaschema : public TFormDialog {
    Q_OBJECT
public:
    Tfm_params_ondaschema(TParamsOndaschemaModel& model, QWidget* parent = nullptr);

    // Shows the picture of the path fitted into the logo's box; hidden when it cannot be read
    // (or is larger than 64 megapixels).
    void ShowLogo(const QString& path);

protected:
    void Refresh() override;

private:
    QLineEdit* Edit(QWidget* parent, const char* name);
    QWidget* Check(QWidget* parent, const char* name);

    TParamsOndaschemaModel& FModel;
    std::map<QString, QLabel*> FFontTexts;
    std::vector<QWidget*> FProxyControls;
    QWidget* FPeriod = nullptr;
    QLabel* FLogo = nullptr;
    QLineEdit* FLogoPath = nullptr;
};
