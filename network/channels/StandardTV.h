#pragma once
// The nine channel plans the program knows without any file: a test plan and the analogue
// broadcast plans of several standards. Made once at start-up; never changed, never stored.

#include "ListaCanali.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// What FillComboBox needs of a combo box; the forms implement it over their widget.
class IPlanComboBox {
public:
    virtual ~IPlanComboBox() = default;
    virtual void Clear() = 0;
    virtual void AddItem(const QString& text, const TListCanaliTV* plan) = 0;
    // -1 selects nothing.
    virtual void SetItemIndex(int index) = 0;
};

class TListStandardTV {
public:
    // Builds the nine plans in their fixed order.
    TListStandardTV();
    TListStandardTV(const TListStandardTV&) = delete;
    TListStandardTV& operator=(const TListStandardTV&) = delete;

    int Count() const { return static_cast<int>(FPlans.size()); }
    const TListCanaliTV& Item(int index) const { return *FPlans.at(static_cast<size_t>(index)); }
    // The plan of that exact name; nullptr when none.
    const TListCanaliTV* FindByName(const QString& name) const;
    QStringList PlanNames() const;
    // The number of rows of all plans.
    int RowCount() const;

    // Clears the box, adds every plan's name with the plan, and selects the item whose text
    // equals name exactly (nothing when name is empty or matches no plan).
    void FillComboBox(IPlanComboBox& combo, const QString& name) const;

private:
    std::vector<std::unique_ptr<TListCanaliTV>> FPlans;
};
