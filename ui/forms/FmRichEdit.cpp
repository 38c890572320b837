/*
 * Implements a rich text editor window: a text widget that shows the model's own document, with a
 * tool bar and a popup menu that send commands to the model. Each caret or selection move in the
 * widget is passed to the model first, so that commands act on the range the user sees, and the
 * font and size boxes are then reloaded from the model. Copy and paste go through the editor
 * object as RTF, and its Room() limits typed and pasted plain text. FShowing separates values
 * loaded into the boxes from values the user enters.
 */
#include "FmRichEdit.h"

#include "OndaError.h"
#include "RichDocumentLayout.h"
#include "RichTextFormat.h"

#include <QAction>
#include <QLayout>
#include <QColorDialog>
#include <QComboBox>
#include <QMenu>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// The clipboard's names of RTF: the common one and the one other systems' programs give it.
const QString RtfMime = QStringLiteral("text/rtf");
// Qt on Windows maps a type written this way to the clipboard format named between the quotes.
const QString RtfWindowsMime = QStringLiteral("application/x-qt-windows-mime;value=\"Rich Text Format\"");

} // namespace

// ---- The editing widget ------------------------------------------------------------------------

TRichTextView::TRichTextView(TRichEditEx& editor, QWidget* parent) : QTextEdit(parent), FEditor(editor) {
    // The text shows as it prints: the shared rich-text layout lays the document out.
    QTextDocument& document = editor.Document();
    // The document belongs to the editor and may already carry this layout from an earlier view,
    // so it is replaced only when it is of another type. The document takes ownership of the new
    // layout.
    if (!dynamic_cast<TRichDocumentLayout*>(document.documentLayout()))
        document.setDocumentLayout(new TRichDocumentLayout(&document));
    // The widget does not take ownership of the document, so the editor must outlive this view.
    setDocument(&document);
    // Without tracking, move events arrive only while a button is held, and mouseMoveEvent could
    // not change the pointer on hover.
    setMouseTracking(true);
    // The widget repaints the caret where its own measure puts it; the layout puts it a few
    // pixels elsewhere at times, so that the caret's blinking repaints the whole view.
    for (QObject* child : children())
        if (child->metaObject()->indexOfSignal("updateRequest(QRectF)") >= 0)
            connect(child, SIGNAL(updateRequest(QRectF)), viewport(), SLOT(update()));
}

// Gathers the selection as plain text, HTML and RTF. The RTF comes from the editor, whose own
// selection is first set to the widget's, so this const method does change the editor's state. The
// caller owns the returned object.
QMimeData* TRichTextView::createMimeDataFromSelection() const {
    // Qt's own data names its fixed formats only: the text and HTML go into data of our own.
    const std::unique_ptr<QMimeData> base(QTextEdit::createMimeDataFromSelection());
    auto* data = new QMimeData;
    data->setText(base->text());
    data->setHtml(base->html());
    const QTextCursor cursor = textCursor();
    // The editor takes a start and a length: a selection from 3 to 8 is passed as (3, 5).
    FEditor.SetSelection(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart());
    const QByteArray rtf = FEditor.SelectionRtf();
    data->setData(RtfMime, rtf);
    data->setData(RtfWindowsMime, rtf);
    return data;
}

// Qt asks this before it enables pasting or accepts a drop, so both RTF names must be listed here
// as well as in insertFromMimeData.
bool TRichTextView::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasFormat(RtfMime) || source->hasFormat(RtfWindowsMime) || QTextEdit::canInsertFromMimeData(source);
}

void TRichTextView::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly()) return;
    // text/rtf wins when both names are present; an empty format means there is no RTF.
    const QString format = source->hasFormat(RtfMime) ? RtfMime : source->hasFormat(RtfWindowsMime) ? RtfWindowsMime
                                                                                                    : QString();
    if (format.isEmpty()) {
        const QTextCursor cursor = textCursor();
        // Without RTF the plain text is inserted, even if HTML is on offer, and cut to the room
        // left. The selection's length is passed because the paste replaces it: with room for 3,
        // "hello" goes in as "hel".
        insertPlainText(source->text().left(FEditor.Room(cursor.selectionEnd() - cursor.selectionStart())));
        return;
    }
    const QTextCursor cursor = textCursor();
    FEditor.SetSelection(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart());
    try {
        // The length is not checked here on this path; an EOndaError from the editor becomes a
        // message box, so that it does not escape into Qt's event handling.
        FEditor.InsertRtf(source->data(format));
    } catch (const EOndaError& e) {
        UIServices().MessageBox(TMsgKind::Error, QStringLiteral("Error"), e.Message(), TMsgButtons::Ok);
    }
}

void TRichTextView::keyPressEvent(QKeyEvent* event) {
    // A character typed where the content is full is refused (a line break is one too).
    const QString text = event->text();
    // Backspace and Delete carry no printable text, so they still work when the content is full.
    // Keys with Ctrl or Alt held are not counted as typing and pass on to QTextEdit.
    const bool typing = !text.isEmpty() && (text.at(0).isPrint() || text.at(0) == u'\r' || text.at(0) == u'\t') &&
                        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (typing && !isReadOnly()) {
        const QTextCursor cursor = textCursor();
        if (FEditor.Room(cursor.selectionEnd() - cursor.selectionStart()) < text.size()) {
            // Accepting the event stops it from travelling on to the parent widget; returning
            // before the base call keeps the character out.
            event->accept();
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

void TRichTextView::mouseReleaseEvent(QMouseEvent* event) {
    // The base class runs first, so that the selection is settled when it is tested below. A
    // release that ends a drag over text leaves a selection and does not count as a click.
    QTextEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && !textCursor().hasSelection())
        FEditor.ClickAt(cursorForPosition(event->position().toPoint()).position());
}

void TRichTextView::mouseMoveEvent(QMouseEvent* event) {
    QTextEdit::mouseMoveEvent(event);
    // A negative answer means no special pointer here; any other value gives the hand, whatever
    // the number.
    const int cursor = FEditor.MouseMoveAt(cursorForPosition(event->position().toPoint()).position());
    viewport()->setCursor(cursor < 0 ? Qt::IBeamCursor : Qt::PointingHandCursor);
}

// ---- The form ----------------------------------------------------------------------------------

TfrmRichEdit::TfrmRichEdit(TRichEditModel& model, QWidget* parent) : TFormDialog(model, parent), FModel(model) {
    resize(561, 430);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(9, 0, 9, 9);
    FToolBar = new QToolBar(this);
    FToolBar->setObjectName(QStringLiteral("ToolBar1"));
    FToolBar->setFixedHeight(24 + 4);
    FToolBar->setIconSize(QSize(16, 16));
    FToolBar->layout()->setSpacing(0);
    FToolBar->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FToolBar);

    FToolBar->addSeparator();
    AddButton("BoldButton", "bold", QStringLiteral("Bold"), TRichEditModel::cmBold);
    AddButton("ItalicButton", "italic", QStringLiteral("Italic"), TRichEditModel::cmItalic);
    AddButton("UnderlineButton", "underline", QStringLiteral("Underline"), TRichEditModel::cmUnderline);
    QAction* color = FToolBar->addAction(QIcon(QStringLiteral(":/forms/images/richedit/color.svg")), QStringLiteral("Colour"));
    color->setObjectName(QStringLiteral("ColorButton"));
    // The tool button made for the action is a separate object, so it is given the name too.
    FToolBar->widgetForAction(color)->setObjectName(QStringLiteral("ColorButton"));
    connect(color, &QAction::triggered, this, &TfrmRichEdit::ColorButtonClick);
    FToolBar->addSeparator();
    AddButton("SuperscriptButton", "superscript", QStringLiteral("Superscript"), TRichEditModel::cmSuperscript);
    AddButton("SubscriptButton", "subscript", QStringLiteral("Subscript"), TRichEditModel::cmSubscript);
    AddButton("NormalButton", "normal", QStringLiteral("Normal"), TRichEditModel::cmNormal);
    FToolBar->addSeparator();
    AddButton("AlignLeftButton", "alignleft", QStringLiteral("Align Left"), TRichEditModel::cmAlignLeft);
    AddButton("AlignCenterButton", "aligncenter", QStringLiteral("Center"), TRichEditModel::cmAlignCenter);
    AddButton("AlignRightButton", "alignright", QStringLiteral("Align Right"), TRichEditModel::cmAlignRight);
    AddButton("JustifyButton", "justify", QStringLiteral("Justify"), TRichEditModel::cmJustify);
    FToolBar->addSeparator();
    AddButton("BulletsButton", "bullets", QStringLiteral("Bullets"), TRichEditModel::cmBullets);
    AddButton("NumbersButton", "numbers", QStringLiteral("Numbers"), TRichEditModel::cmNumbers);
    AddButton("NoNumberingButton", "nonumbering", QStringLiteral("No Numbering"), TRichEditModel::cmNoNumbering);
    FToolBar->addSeparator();
    FFontCombo = new QComboBox(FToolBar);
    FFontCombo->setObjectName(QStringLiteral("FontCombo"));
    FFontCombo->setFixedWidth(106);
    FFontCombo->addItems(model.FontNames());
    FFontCombo->setCurrentIndex(model.FontIndex());
    FToolBar->addWidget(FFontCombo);
    FToolBar->addSeparator();
    FSizeSpin = new QSpinBox(FToolBar);
    FSizeSpin->setObjectName(QStringLiteral("SizeSpin"));
    FSizeSpin->setFont(QFont(QStringLiteral("Verdana")));
    FSizeSpin->setRange(0, 1638);
    FSizeSpin->setSingleStep(2);
    FSizeSpin->setFixedWidth(52);
    // toInt gives 0 for a text that is not a whole number, an empty one included, so the box then
    // shows 0.
    FSizeSpin->setValue(model.SizeText().toInt());
    FToolBar->addWidget(FSizeSpin);

    FView = new TRichTextView(model.Editor(), this);
    FView->setObjectName(QStringLiteral("RichEdit1"));
    FView->setReadOnly(model.ReadOnly());
    // Makes the view send customContextMenuRequested, which opens FPopup in place of QTextEdit's
    // standard menu.
    FView->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(FView, 1);
    layout->addWidget(ButtonPanel());
    // reject() ends with Accepted as well, so a Cancel button would have nothing different to
    // offer.
    AnnullaButton()->hide();

    FPopup = new QMenu(this);
    FPopup->setObjectName(QStringLiteral("PopupMenu1"));
    connect(FPopup->addAction(QStringLiteral("Load From File")), &QAction::triggered, this, &TfrmRichEdit::LoadFromFileClick);
    connect(FPopup->addAction(QStringLiteral("Save To File")), &QAction::triggered, this, &TfrmRichEdit::SaveToFileClick);
    FPopup->addSeparator();
    FPopup->addAction(QStringLiteral("Insert Object"))->setEnabled(model.InsertObjectEnabled());
    FPopup->addSeparator();
    QMenu* numbering = FPopup->addMenu(QStringLiteral("Numbering"));
    const std::pair<const char*, TRichEditModel::TCommand> items[] = {{"None", TRichEditModel::cmNoNumbering},
                                                                       {"Bullets", TRichEditModel::cmBullets},
                                                                       {"Numbers", TRichEditModel::cmNumbers},
                                                                       {"LowerCase", TRichEditModel::cmLowerCase},
                                                                       {"UpperCase", TRichEditModel::cmUpperCase}};
    // The lambda copies command through an initializer, since C++17 does not allow a structured
    // binding to be captured by name.
    for (const auto& [caption, command] : items)
        connect(numbering->addAction(QString::fromLatin1(caption)), &QAction::triggered, this,
                [this, command = command] { FModel.Command(command); });
    numbering->addSeparator();
    connect(numbering->addAction(QStringLiteral("Set Start Number")), &QAction::triggered, this,
            &TfrmRichEdit::SetStartNumberClick);
    FPopup->addSeparator();
    QMenu* languages = FPopup->addMenu(QStringLiteral("Set Language"));
    // The id is copied into the lambda, so nothing refers to the list item once the loop is over.
    for (const TRichEditModel::TLanguageItem& item : model.Languages())
        connect(languages->addAction(item.Caption), &QAction::triggered, this,
                [this, id = item.LocaleId] { FModel.LanguageChosen(id); });

    connect(FView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { FPopup->popup(FView->mapToGlobal(at)); });
    // A plain caret move sends this signal without selectionChanged, and a selection can change
    // while the caret stays put, so both are connected. A caret without a selection is reported
    // with length 0.
    connect(FView, &QTextEdit::cursorPositionChanged, this, [this] {
        const QTextCursor cursor = FView->textCursor();
        FModel.SelectionMoved(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart());
        ShowSelection();
    });
    connect(FView, &QTextEdit::selectionChanged, this, [this] {
        const QTextCursor cursor = FView->textCursor();
        FModel.SelectionMoved(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart());
        ShowSelection();
    });
    // Connected after the combo is filled and set, so that loading the initial font does not count
    // as a change.
    connect(FFontCombo, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        if (!FShowing) FModel.FontNameChanged(name);
    });
    connect(FSizeSpin, &QSpinBox::textChanged, this, [this](const QString& text) {
        if (!FShowing) FModel.FontSizeChanged(text);
    });
    FinishForm(TFormKeys::FieldsFocusOK);
    // The drawing component's own forms speak English, as its messages do.
    setWindowTitle(QStringLiteral("Rich Text Editor") + model.TitleSuffix());
    OKButton()->setText(QStringLiteral("OK"));
    FView->setFocus();
}

// Adds one tool bar action whose trigger sends the command to the model. The icon is looked up by
// its short name: "bold" becomes ":/forms/images/richedit/bold.svg".
QAction* TfrmRichEdit::AddButton(const char* name, const char* icon, const QString& hint,
                                 TRichEditModel::TCommand command) {
    QAction* action =
        FToolBar->addAction(QIcon(QStringLiteral(":/forms/images/richedit/%1.svg").arg(QLatin1String(icon))), hint);
    action->setObjectName(QLatin1String(name));
    FToolBar->widgetForAction(action)->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, [this, command] { FModel.Command(command); });
    return action;
}

// QDialog sends both Esc and the window's close button here. The model's OK handling runs before
// the dialog ends, so these ways out are treated like the OK button.
void TfrmRichEdit::reject() {
    // Closing by any means is OK.
    Model().OKButtonClick();
    TFormDialog::done(Accepted);
}

void TfrmRichEdit::ShowSelection() {
    // Setting the boxes fires their change signals. Without the flag, merely moving the caret
    // would send the shown font and size back to the model as if the user had picked them.
    FShowing = true;
    FFontCombo->setCurrentIndex(FModel.FontIndex());
    FSizeSpin->setValue(FModel.SizeText().toInt());
    FShowing = false;
}

void TfrmRichEdit::ColorButtonClick() {
    const TColor current = FModel.Editor().SelAttributes().Color();
    // clWindowText stands for the system's text colour and has no RGB bytes to take apart, so the
    // palette supplies it. Other values hold red in the lowest byte: 0xFF8000 is red 0, green 128,
    // blue 255.
    const QColor initial = current == clWindowText
                               ? palette().color(QPalette::Text)
                               : QColor(int(current & 0xFF), int((current >> 8) & 0xFF), int((current >> 16) & 0xFF));
    const QColor chosen = QColorDialog::getColor(initial, this);
    // An invalid colour means the dialog was cancelled, and the text keeps its colour.
    if (!chosen.isValid()) return;
    // Packs the bytes in the same order as they were unpacked: red 10, green 20, blue 30 give
    // 0x1E140A.
    FModel.ColorChosen(TColor(chosen.red()) | (TColor(chosen.green()) << 8) | (TColor(chosen.blue()) << 16));
}

void TfrmRichEdit::SetStartNumberClick() {
    QString answer;
    if (!UIServices().InputBox(QStringLiteral("Numbering Start"), QStringLiteral("Enter a Number"), answer)) return;
    // The answer goes on as typed; this form does not check that it is a number.
    FModel.StartNumberAnswered(answer);
}

void TfrmRichEdit::LoadFromFileClick() {
    TFileRequest request;
    request.Title = QStringLiteral("Load From File");
    request.Filter = QStringLiteral("Rich Text (*.rtf)|*.rtf|Text (*.txt)|*.txt|All files (*)|*");
    // The request carries the chosen path back in FileName, which is read only after the dialog
    // was confirmed.
    if (UIServices().OpenFileDialog(request)) FModel.LoadFromFile(request.FileName);
}

void TfrmRichEdit::SaveToFileClick() {
    TFileRequest request;
    request.Title = QStringLiteral("Save To File");
    request.Filter = QStringLiteral("Rich Text (*.rtf)|*.rtf");
    request.DefaultExt = QStringLiteral("rtf");
    request.OverwritePrompt = true;
    if (UIServices().SaveFileDialog(request)) FModel.SaveToFile(request.FileName);
}
