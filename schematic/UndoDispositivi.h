#pragma once
// The undo actions of devices and labels: placing a device (TUInsDispositivo and its redo
// TRInsDispositivo), replacing a device by one of another article (TUSostituzioneDispositivo,
// its own inverse), making a label (TUInsEtichetta, TRInsEtichetta), moving or realigning a
// label (TUSpostaEtichetta) and changing its text or font (TUModificaEtichetta).
//
// Each keeps the UIDs of the objects it needs, registered when it is made, and finds them
// again through the registry when it runs; an object it puts back takes the UIDs of the one
// it stands for, so that older actions find it. Running raises message 117 for a UID the
// registry does not know and 119 for one that names nothing of the expected kind.

#include "Stream.h"
#include "Undo.h"

#include "Impostazioni.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class TDispositivo;
class TEtichetta;
class TFoglio;

// The base of the device actions: the UIDs of a device and its figures.
class TAzioneDispositivo : public TAzioneUndo {
public:
    using TAzioneUndo::TAzioneUndo;

protected:
    // Records (and registers) the device, its symbol figure, per port the port and its circle,
    // and with withLabel its label and the label's text figure.
    void RecordDevice(TDispositivo& device, bool withLabel);
    // The device and its figures take those UIDs again, from UIDs[first] on in the same order
    // (the label's only with withLabel); each registry entry points at its new object.
    void AssignDevice(TDispositivo& device, int first, bool withLabel);
};

// Undoes the placing of a device: UIDs device, symbol, then per port the port and its circle.
class TUInsDispositivo : public TAzioneDispositivo {
public:
    TUInsDispositivo(TListPuntatori& registry, TDispositivo& device, TFoglio& sheet);
    // Takes the device with its figures off the sheet; the inverse puts it back.
    std::unique_ptr<TAzioneUndo> Execute() override;
};

// Places the device again from its record (labels not forced, no UIDs), with the UIDs of the
// placing.
class TRInsDispositivo : public TAzioneDispositivo {
public:
    TRInsDispositivo(TListPuntatori& registry, const QStringList& uids, const TDispositivo& device,
                     TFoglio& sheet);
    // Nothing when the record does not give back exactly one device.
    std::unique_ptr<TAzioneUndo> Execute() override;
    TMemoryStream Snapshot;
};

// The replacement of a device: UIDs the device that stays, the one replaced and its figures
// (as TUInsDispositivo's), and with HasLabel its label and text figure. Running replaces the
// device that stays by a device of the replaced article with those UIDs; the inverse holds
// the other way round.
class TUSostituzioneDispositivo : public TAzioneDispositivo {
public:
    TUSostituzioneDispositivo(TListPuntatori& registry, TDispositivo& staying, TDispositivo& replaced,
                              TFoglio& sheet);
    // A missing catalogue item raises message 109.
    std::unique_ptr<TAzioneUndo> Execute() override;
    QString ItemCode;
    QString ItemLibrary;
    bool HasLabel = false;
};

// Undoes the making of a label: UIDs the label, its owner (device or cable), its text figure.
class TUInsEtichetta : public TAzioneUndo {
public:
    TUInsEtichetta(TListPuntatori& registry, TEtichetta& label, TFoglio& sheet);
    // Frees the label (with its text figure); the inverse makes it again.
    std::unique_ptr<TAzioneUndo> Execute() override;
};

// Makes the label again from its record for the owner, with the UIDs of label and text figure.
class TRInsEtichetta : public TAzioneUndo {
public:
    TRInsEtichetta(TListPuntatori& registry, TEtichetta& label, TFoglio& sheet);
    // Nothing when the label cannot be shown again (a cable whose path no longer runs from port
    // to port drops it).
    std::unique_ptr<TAzioneUndo> Execute() override;
    TMemoryStream Snapshot;
};

// The place of a label's text (left and top of its extent) before a move or realignment.
class TUSpostaEtichetta : public TAzioneUndo {
public:
    TUSpostaEtichetta(TListPuntatori& registry, TEtichetta& label, TFoglio& sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;
    int32_t OldLeft = 0;
    int32_t OldTop = 0;
};

// A label's text and font before they change.
class TUModificaEtichetta : public TAzioneUndo {
public:
    TUModificaEtichetta(TListPuntatori& registry, TEtichetta& label, TFoglio& sheet);
    std::unique_ptr<TAzioneUndo> Execute() override;
    QString OldText;
    TFontSpec OldFont;
};
