#pragma once
// The desktop clipboard, over Qt's. Needs a QGuiApplication; without one it cannot be
// reached and puts and takes nothing.

#include "Clipboard.h"

class TQtClipboard : public TClipboard {
public:
    bool PutAll(const std::vector<TClipboardItem>& items) override;
    std::optional<QByteArray> Take(uint16_t format) override;
    bool Has(uint16_t format) override;
};
