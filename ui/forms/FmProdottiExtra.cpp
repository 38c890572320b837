#include "FmProdottiExtra.h"

#include "FormWidgets.h"
#include "Localizzazione.h"

#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// "ListProdotti": article, code, library and kind of each row, the kind's picture beside the
// article; with tick boxes when asked.
QTreeWidget* NewArticleList(QWidget* parent, const std::vector<TModifiedArticleRow>& rows, bool ticks) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QStringLiteral("ListProdotti"));
    list->setColumnCount(4);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int column = 0; column < 4; ++column)
        list->header()->resizeSection(column, 100);
    const QIcon device(QStringLiteral(":/forms/images/device.svg"));
    const QIcon cable(QStringLiteral(":/forms/images/cable.svg"));
    for (const TModifiedArticleRow& row : rows) {
        auto* item = new QTreeWidgetItem(list, {row.Article, row.Code, row.Library, ModifiedArticleKindText(row)});
        item->setIcon(0, row.Cable ? cable : device);
        if (ticks) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        }
    }
    return list;
}

} // namespace

Tfm_prodotti_extra::Tfm_prodotti_extra(TProdottiExtraModel& model, QWidget* parent) : TFormDialog(model, parent) {
    auto* outer = new QVBoxLayout(this);
    // The message keeps its own line breaks.
    outer->addWidget(NewLabel(this, "lbMessaggio"));
    outer->addWidget(NewArticleList(this, model.Rows(), false), 1);
    outer->addWidget(ButtonPanel());
    AnnullaButton()->hide();
    FinishForm();
    setMinimumSize(520, 360);
}

Tfm_upgrade_prodotti_extra::Tfm_upgrade_prodotti_extra(TUpgradeProdottiExtraModel& model, QWidget* parent)
    : TWizardDialog(model, parent, QStringLiteral(":/forms/images/update.svg"), CaptionText(645), CaptionText(644)),
      FWizard(model) {
    FDescrizione = NewLabel(this, "lbDescrizione");
    FDescrizione->setWordWrap(true);
    Body()->addWidget(FDescrizione);
    FDesc = NewLabel(this, "lbDesc");
    FDesc->setWordWrap(true);
    Body()->addWidget(FDesc);
    FList = NewArticleList(this, model.Rows(), true);
    Body()->addWidget(FList, 1);
    Body()->addStretch(0);
    connect(FList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 0) FWizard.SetTicked(FList->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
    });
    connect(AvantiButton(), &QPushButton::clicked, this, [this] { Advanced(FWizard.AvantiButtonClick()); });
    FinishWizard();
    setMinimumSize(520, 380);
}

void Tfm_upgrade_prodotti_extra::Refresh() {
    FDescrizione->setText(FWizard.Description());
    FDesc->setText(FWizard.Desc());
    FDesc->setVisible(FWizard.DescVisible());
    FList->setVisible(FWizard.ListVisible());
    AvantiButton()->setText(FWizard.AvantiText());
    AnnullaButton()->setEnabled(FWizard.AnnullaEnabled());
}
