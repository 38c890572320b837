#pragma once
// A popup menu as data: what a figure or a drawing fills in and the view host pops up.

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

// One entry of a popup menu: a command, a separator ("-") or a submenu.
struct TPopupItem {
    TPopupItem(QString caption = QString(), int32_t command = -1, bool checked = false,
               std::vector<TPopupItem> items = {})
        : Caption(std::move(caption)), Command(command), Checked(checked), Items(std::move(items)) {}

    QString Caption; // "-" for a separator
    int32_t Command = -1;
    bool Checked = false;
    std::vector<TPopupItem> Items;
    bool Enabled = true;
    // The key shown beside the caption ("Ctrl+X"); empty for none.
    QString Shortcut;
};
using TPopupMenu = std::vector<TPopupItem>;
