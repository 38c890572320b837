#pragma once
// The desktop clipboard, over Qt's. Needs a QGuiApplication; without one it cannot be
// reached and puts and takes nothing.

#include "Clipboard.h"

class TQtClipboard : public TClipboard {
public:
    bool Put(uint16_t format, const QByteArray& bytes) override;
    std::optional<QByteArray> Take(uint16_t format) override;
};
