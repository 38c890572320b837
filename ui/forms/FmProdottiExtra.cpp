#include "FmProdottiExtra.h"

#include "FormWidgets.h"
#include "Localizzazione.h"

#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The list's columns side by side, with its frame and a vertical scroll bar.
int ListWidth(const QTreeWidget* list) {
    int width = 2 * list->frameWidth() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    for (int column = 0; column < list->columnCount(); ++column) width += list->columnWidth(column);
    return width;
}

// "ListProdotti": article, code, library and kind of each row, the kind's picture beside the
// article; with tick boxes when asked.
QTreeWidget* NewArticleList(QWidget* parent, const std::vector<TModifiedArticleRow>& rows, bool ticks) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QStringLiteral("ListProdotti"));
    list->setColumnCount(4);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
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
    // Each column as wide as its longest entry (never narrower than 100 px), so that article
    // names and library names are read whole; the last column takes the rest.
    for (int column = 0; column < 3; ++column) {
        list->resizeColumnToContents(column);
        list->setColumnWidth(column, std::max(100, list->columnWidth(column) + 12));
    }
    // Wide enough for the whole list, up to a width any screen shows.
    list->setMinimumWidth(std::min(860, ListWidth(list)));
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
    // Never narrower than the message's longest line.
    setMinimumSize(std::max(520, outer->totalMinimumSize().width()), 360);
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
    // The list of the second page whole.
    setMinimumSize(std::max(520, FList->minimumWidth() + 40), 380);
}

void Tfm_upgrade_prodotti_extra::Refresh() {
    FDescrizione->setText(FWizard.Description());
    FDesc->setText(FWizard.Desc());
    FDesc->setVisible(FWizard.DescVisible());
    FList->setVisible(FWizard.ListVisible());
    AvantiButton()->setText(FWizard.AvantiText());
    AnnullaButton()->setEnabled(FWizard.AnnullaEnabled());
}
