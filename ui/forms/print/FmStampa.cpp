/*
 * Builds the print form and keeps its labels in step with FModel, which holds the tree, the
 * selection and the printer data. A click in the tree or on a button calls the model, and Refresh
 * then copies the model's texts back to the labels. Printing and previewing go through Run, which
 * also catches their errors. The constructor only lays out the controls; FinishStampa has to
 * follow it to apply the texts, fill the tree and finish the form.
 */
#include "FmStampa.h"

#include "FormWidgets.h"
#include "UIServices.h"
#include "WidgetTextApplier.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

// A sheet of paper with a few lines of print, upright or lying.
QPixmap PaperPicture(bool landscape) {
    const QSize size = landscape ? QSize(44, 32) : QSize(32, 44);
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    // Qt's one-pixel outline reaches one pixel beyond the given width and height, so both are
    // reduced by one to keep the right and bottom edges inside the picture.
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    painter.setPen(Qt::gray);
    // The lines keep clear of the lower edge: the lying sheet, 32 high, gets five at 6, 11, 16, 21
    // and 26, and the upright one, 44 high, gets seven, the last at 36.
    for (int y = 6; y < size.height() - 5; y += 5)
        painter.drawLine(5, y, size.width() - 6, y);
    return picture;
}

// A caption and its value label in a row of the box's grid; the value label is handed back.
QLabel* AddLabelRow(QGroupBox* box, QGridLayout* grid, int row, const char* caption, const char* value) {
    grid->addWidget(NewLabel(box, caption), row, 0, Qt::AlignTop);
    QLabel* label = NewLabel(box, value);
    grid->addWidget(label, row, 1);
    return label;
}

// A push button that Enter presses while it has the focus (the dialog's default otherwise).
QPushButton* NewAutoDefaultButton(QWidget* parent, const char* name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

Tfm_stampa::Tfm_stampa(TStampaModel& model, QWidget* parent) : TFormDialog(model, parent), FModel(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("Panel4"));
    top->setFixedHeight(41);
    top->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* topLayout = new QHBoxLayout(top);
    QLabel* title = NewLabel(top, "lbTitolo");
    QFont titleFont = title->font();
    titleFont.setPixelSize(13);
    titleFont.setBold(true);
    title->setFont(titleFont);
    topLayout->addWidget(title);
    layout->addWidget(top);

    FSplitter = new QSplitter(Qt::Horizontal, this);
    FSplitter->setObjectName(QStringLiteral("Splitter1"));
    FSplitter->setHandleWidth(6);
    FTree = new QTreeWidget(FSplitter);
    FTree->setObjectName(QStringLiteral("ProgettoTreeView"));
    FTree->setHeaderHidden(true);
    FTree->setSelectionMode(QAbstractItemView::SingleSelection);
    FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTree->setMouseTracking(true);
    FTree->setMinimumWidth(153);
    QPalette info = FTree->palette();
    // The tree takes the palette's tooltip background as its own, so it follows the system's
    // colors instead of a fixed one.
    info.setColor(QPalette::Base, info.color(QPalette::ToolTipBase));
    FTree->setPalette(info);
    connect(FTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // The item carries its node's index in the model's Tree(), put there by FillTree. The
        // model has to take the click before Refresh reads the new texts.
        FModel.ProgettoTreeViewClick(item->data(0, Qt::UserRole).toInt());
        Refresh();
    });

    FPanelSelezione = new QWidget(FSplitter);
    FPanelSelezione->setObjectName(QStringLiteral("PanelSelezione"));
    FPanelSelezione->setMinimumSize(202, 268);
    auto* selezioneLayout = new QVBoxLayout(FPanelSelezione);
    FSelezione = NewGroup(FPanelSelezione, "grSelezione");
    auto* selGrid = new QGridLayout(FSelezione);
    FCategoria = AddLabelRow(FSelezione, selGrid, 0, "labCategoria", "lbCategoria");
    FNome = AddLabelRow(FSelezione, selGrid, 1, "labNome", "lbNome");
    FDescrizione = AddLabelRow(FSelezione, selGrid, 2, "labDescrizione", "lbDescrizione");
    FDescrizione->setWordWrap(true);
    selGrid->setColumnStretch(1, 1);
    selezioneLayout->addWidget(FSelezione);

    FStampante = NewGroup(FPanelSelezione, "grStampante");
    auto* printerGrid = new QGridLayout(FStampante);
    FStampanteText = AddLabelRow(FStampante, printerGrid, 0, "labStampante", "lbStampante");
    FFoglio = AddLabelRow(FStampante, printerGrid, 1, "labFoglio", "lbFoglio");
    // Both sheets sit in the same row and Refresh shows just one, according to the orientation.
    FOrizzontale = NewLabel(FStampante, "ImageOrizzontale");
    FOrizzontale->setPixmap(PaperPicture(true));
    FVerticale = NewLabel(FStampante, "ImageVerticale");
    FVerticale->setPixmap(PaperPicture(false));
    auto* pictures = new QHBoxLayout;
    pictures->addWidget(FOrizzontale);
    pictures->addWidget(FVerticale);
    pictures->addStretch();
    FImposta = NewAutoDefaultButton(FStampante, "ImpostaButton");
    pictures->addWidget(FImposta);
    printerGrid->addLayout(pictures, 2, 0, 1, 2);
    printerGrid->setColumnStretch(1, 1);
    selezioneLayout->addWidget(FStampante);
    selezioneLayout->addStretch();
    // Index 1 is the selection panel, which takes the extra width when the form grows; the tree
    // keeps its own.
    FSplitter->setStretchFactor(1, 1);
    layout->addWidget(FSplitter, 1);
    connect(FImposta, &QPushButton::clicked, this, [this] {
        FModel.ImpostaButtonClick();
        Refresh();
    });

    FUserPanel = new QWidget(this);
    FUserPanel->setObjectName(QStringLiteral("UserPanel"));
    layout->addWidget(FUserPanel);

    auto* bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("Panel1"));
    bottom->setFixedHeight(54);
    bottom->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* bottomLayout = new QHBoxLayout(bottom);
    auto* buttons = new QWidget(bottom);
    buttons->setObjectName(QStringLiteral("Panel3"));
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    FStampa = NewAutoDefaultButton(buttons, "StampaButton");
    FAnteprima = NewAutoDefaultButton(buttons, "AnteprimaButton");
    FChiudi = NewAutoDefaultButton(buttons, "ChiudiButton");
    buttonsLayout->addWidget(FStampa);
    buttonsLayout->addWidget(FAnteprima);
    buttonsLayout->addWidget(FChiudi);
    bottomLayout->addStretch();
    bottomLayout->addWidget(buttons);
    bottomLayout->addStretch();
    layout->addWidget(bottom);
    // The form base's buttons stay out of sight; Chiudi confirms through its OK.
    ButtonPanel()->hide();
    connect(FStampa, &QPushButton::clicked, this, [this] { Run(&TStampaModel::Print); });
    connect(FAnteprima, &QPushButton::clicked, this, [this] { Run(&TStampaModel::Preview); });
    connect(FChiudi, &QPushButton::clicked, OKButton(), &QPushButton::click);
    // The model closes the form by the same route as the Chiudi button. click() works on a hidden
    // button as long as it is enabled, so hiding the panel does not cut this path.
    FModel.OnClose = [this] { OKButton()->click(); };
    resize(396, 457);
}

void Tfm_stampa::FinishStampa() {
    ApplyFormTexts(*this, QStringLiteral("Tfm_stampa"));
    FillTree();
    FinishForm();
    // This comes after FinishForm so that StampaButton is the default button whatever that call
    // has set.
    FStampa->setDefault(true);
}

void Tfm_stampa::FillTree() {
    FTree->clear();
    std::vector<QTreeWidgetItem*> parents;
    const std::vector<TPrintTreeNode>& nodes = FModel.Tree();
    for (size_t i = 0; i < nodes.size(); ++i) {
        const int level = nodes[i].Level;
        // Cutting the list to the node's level leaves just its ancestors, the last being its
        // parent. For levels 0, 1, 1, 0 the second and third nodes both land under the first, and
        // the fourth finds the list empty and becomes a top item. The model must start at level 0
        // and go at most one level deeper per node, because a larger jump would pad the list with
        // null parents.
        parents.resize(size_t(level));
        QTreeWidgetItem* item = level == 0 || parents.empty() ? new QTreeWidgetItem(FTree)
                                                              : new QTreeWidgetItem(parents.back());
        item->setText(0, nodes[i].Text);
        item->setData(0, Qt::UserRole, int(i));
        parents.push_back(item);
        // Making the item current does not emit itemClicked, so the model is not told of a
        // selection it already has.
        if (int(i) == FModel.SelectedNode()) FTree->setCurrentItem(item);
    }
    FTree->expandAll();
}

void Tfm_stampa::Refresh() {
    FCategoria->setText(FModel.CategoryText());
    FNome->setText(FModel.NameText());
    FDescrizione->setText(FModel.DescriptionText());
    FStampanteText->setText(FModel.PrinterText());
    FFoglio->setText(FModel.PaperText());
    FOrizzontale->setVisible(FModel.Landscape());
    FVerticale->setVisible(!FModel.Landscape());
}

// The pointer to member lets both buttons share one error path. An exception must not escape into
// Qt's event handling, so it becomes a message box, and the labels are refreshed after success and
// failure alike, since the operation may have changed the model before it threw.
void Tfm_stampa::Run(void (TStampaModel::*operation)()) {
    try {
        (FModel.*operation)();
    } catch (const std::exception& error) {
        UIServices().MessageBox(TMsgKind::Error, QString(), QString::fromUtf8(error.what()), TMsgButtons::Ok);
    }
    Refresh();
}
