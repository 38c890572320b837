#pragma once
// Outline trees written as text, for tests: "type:caption@page" items joined by "|", depth
// shown by leading dots, types R root, r report, s subreport, g group, p page, - no outline,
// o other; an "!" after the type marks an inactive node.

#include "Outline.h"

#include <memory>
#include <vector>

namespace outline_kit {

// The tree of such a text: "R:@-1|.r:Main@1|..p:Page 1@1".
inline std::unique_ptr<TrpOutlineNode> Tree(const QString& text) {
    std::unique_ptr<TrpOutlineNode> root;
    std::vector<TrpOutlineNode*> path;
    for (QString item : text.split(QLatin1Char('|'))) {
        item = item.trimmed();
        int depth = 0;
        while (item.startsWith(QLatin1Char('.'))) {
            ++depth;
            item.remove(0, 1);
        }
        auto node = std::make_unique<TrpOutlineNode>();
        const QString kinds = QStringLiteral("Rrsgp-o");
        node->NodeType = TrpOutlineNodeType(kinds.indexOf(item.at(0)));
        int at = 1;
        if (item.at(at) == QLatin1Char('!')) {
            node->Active = false;
            ++at;
        }
        const int page = item.lastIndexOf(QLatin1Char('@'));
        node->Caption = item.mid(at + 1, page - at - 1);
        node->PageReference = item.mid(page + 1).toInt();
        path.resize(size_t(depth));
        TrpOutlineNode* added = depth == 0 ? (root = std::move(node)).get()
                                           : AdoptChild(path.back(), std::move(node));
        path.push_back(added);
    }
    return root;
}

// The tree written back in the same form (without inactive marks).
inline QString Text(const TrpOutlineNode* node, int depth = 0) {
    if (!node) return QStringLiteral("(none)");
    const QString kinds = QStringLiteral("Rrsgp-o");
    QString text = QString(depth, QLatin1Char('.')) + kinds.at(node->NodeType) + QLatin1Char(':') + node->Caption +
                   QLatin1Char('@') + QString::number(node->PageReference);
    for (int i = 0; i < node->ChildCount(); ++i)
        text += QStringLiteral("|") + Text(node->OutlineChild(i), depth + 1);
    return text;
}

} // namespace outline_kit
