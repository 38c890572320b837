#pragma once
// A damaged record whose reader can say what is wrong with it. It is an EStreamError, so every
// reader's caller takes it for a damaged record as before; a caller that shows the message of
// a file that is not valid shows the reason below it.

#include "OndaError.h"

#include <QString>
#include <utility>

class EDamagedRecord : public EStreamError {
public:
    explicit EDamagedRecord(QString reason) : FReason(std::move(reason)) {}
    const QString& Reason() const noexcept { return FReason; }

private:
    QString FReason;
};
