#pragma once
// A form shaped like the main window as far as its toolbars go: the four docks TlbDockTop,
// TlbDockBottom, TlbDockLeft and TlbDockRight with all their bound lines, and the eight
// toolbars of control items (speed buttons, combo boxes) in their designed places: File,
// Edit, Standard and Print in row 0 of the top dock, Draw and Font in its row 1, Zoom and
// Grid in the bottom dock. Used by the tests, the benchmark, the fuzz target and the
// developer tool's picture.

#include "TlbDock.h"
#include "TlbForm.h"
#include "TlbToolbar.h"

#include <QPixmap>
#include <QStringList>

class QToolButton;

class TTlbSampleForm : public TTlbForm {
    Q_OBJECT
public:
    // The toolbars' names in the order the form makes them.
    static const QStringList& ToolbarNames();

    TTlbSampleForm();

    TTlbDock* DockTop = nullptr;
    TTlbDock* DockBottom = nullptr;
    TTlbDock* DockLeft = nullptr;
    TTlbDock* DockRight = nullptr;

    // The toolbar of that name; nullptr when there is none.
    TTlbToolbar* Toolbar(const QString& name) const;
    // A drawn 16-pixel glyph: a shape for the kinds it knows, else the kind's first letter.
    static QPixmap Glyph(const QString& kind);
    // A speed button as the main window's toolbars hold them: 23 x 22 with a drawn 16-pixel
    // glyph; kind picks the glyph (a letter when no shape is known for it).
    static QToolButton* SpeedButton(QWidget* parent, const QString& kind);
    // Items drawn by the library itself (caption and image), appended to a toolbar; returns
    // the first.
    static TTlbCustomItem* AddItemButtons(TTlbCustomToolbar& toolbar, const QStringList& captions);
};
