#pragma once
// TfrmRichEdit: the rich text editor over its model. The editor widget shows the model's own
// document; the tool bar and the popup menu act on the model's selection, which follows the
// widget's. The clipboard carries the selection as RTF ("Rich Text Format"). Closing the window
// by any means closes it with OK.

#include "FormDialog.h"
#include "RichEditModel.h"

#include <QTextEdit>

class QAction;
class QComboBox;
class QMenu;
class QSpinBox;
class QToolBar;

// The editing widget: the clipboard in RTF, links reported to the model.
class TRichTextView : public QTextEdit {
    Q_OBJECT
public:
    TRichTextView(TRichEditEx& editor, QWidget* parent);

protected:
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    // Typing stops where the content reaches the editor's MaxLength.
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    TRichEditEx& FEditor;
};

class TfrmRichEdit : public TFormDialog {
    Q_OBJECT
public:
    TfrmRichEdit(TRichEditModel& model, QWidget* parent = nullptr);

    TRichTextView* Editor() const { return FView; }
    QMenu* PopupMenu() const { return FPopup; }

    void reject() override;

private:
    QAction* AddButton(const char* name, const char* icon, const QString& hint, TRichEditModel::TCommand command);
    void ColorButtonClick();
    void SetStartNumberClick();
    void LoadFromFileClick();
    void SaveToFileClick();
    // The combo and the size box show what the model says of the selection.
    void ShowSelection();

    TRichEditModel& FModel;
    QToolBar* FToolBar = nullptr;
    QComboBox* FFontCombo = nullptr;
    QSpinBox* FSizeSpin = nullptr;
    TRichTextView* FView = nullptr;
    QMenu* FPopup = nullptr;
    bool FShowing = false;
};
