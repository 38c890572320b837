#pragma once
// Small helpers the forms share to make their controls: each control takes its object name
// (the name its texts and checks know it by) at birth.

#include <QString>
#include <QStringList>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text = QString());
QLineEdit* NewEdit(QWidget* parent, const char* name);
QComboBox* NewCombo(QWidget* parent, const char* name);
QGroupBox* NewGroup(QWidget* parent, const char* name);
// A push button that is no default button of its dialog (Enter keeps to the dialog's own).
QPushButton* NewButton(QWidget* parent, const char* name, const QString& text = QString());
// A combo box of articles with a text field: 10 rows dropped down, what is typed never added as
// a row and completed to the first row it begins.
QComboBox* NewArticleCombo(QWidget* parent, const QString& name);
// Selects the index of the combo without telling its listeners.
void SetComboIndexQuietly(QComboBox& combo, int index);

class QTabWidget;
// The page control of a form with tabs ("PageControl1"), laid out above the form's buttons.
QTabWidget* NewPageControl(QWidget* form, QWidget* buttonPanel);
// A page of the control, named for its texts.
QWidget* NewPage(QTabWidget* pages, const char* name);

class QTableWidget;
// A grid of the forms: the columns of the widths, whole rows selected, no editing, rows 16
// pixels high (at least the font's height), one row for the headings (FormDialog.h).
QTableWidget* NewGrid(QWidget* parent, const char* name, const std::vector<int>& widths);
// Puts the cells of a row, which it adds when needed.
void SetGridRow(QTableWidget& grid, int row, const QStringList& cells);

class QPixmap;
// The white header panel of the wizards ("Panel1"): the bold heading "lbAggiornamento" above
// the title "lbTitolo" at the left, the picture "Image1" at the right. The two labels are
// handed back.
QWidget* NewWizardHeader(QWidget* form, const QPixmap& picture, QLabel*& heading, QLabel*& title);
class QPushButton;
// The wizards' "AvantiButton", put in the button panel before its "AnnullaButton"; the panel's
// OK button, which a wizard has no place for, is hidden and disabled.
QPushButton* NewAvantiButton(QWidget* buttonPanel, QPushButton* okButton);
