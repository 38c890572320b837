#pragma once
// A device that writes the pages it receives as text, one line a page and one a command, so
// that pages can be compared with golden files:
//
//   page 1 of 3 "Demo" 210x297 mm portrait, margins 6.35 6.35 6.35 6.35
//     text 20,20 80x8 "Hello" Liberation Sans 12 bold left
//     shape rectangle 20,40 10x10 pen #000000 1 brush #FF0000 solid
//     line top 20,60 100x0 weight 1 single pen #000000 1
//     image 20,70 30x20 "logo.png" 64x32 stretch
//     richtext 20,100 80x40 chars 0-11 "Dear Rossi," back #FFFFFF
//     outline completed
//       node "" page -1
//         node "Main" page 1
//
// The outline, which every page carries as it has grown so far, is written on the last page
// only (the whole outline, once).
// Lengths in millimetres with up to three decimals.

#include "Publisher.h"

#include <QString>

class TrpDumpDevice : public TrpDevice {
public:
    using TrpDevice::TrpDevice;
    QString ClassName() const override { return QStringLiteral("TrpDumpDevice"); }
    QString DeviceName() const override { return QStringLiteral("Dump"); }

    void ReceivePage(TrpPage& page) override;
    bool DrawCommand(TrpDrawCommand& command) override;

    // What was written so far.
    const QString& Text() const { return FText; }

private:
    QString FText;
    bool FLastPage = false; // the page being written is the report's last
};
