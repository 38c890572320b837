#pragma once
// The least the devices and cables ask of the sheet they stand on and of the project that
// sheet belongs to. The sheet (TFoglio) and the project (TProgetto) implement these; a device
// or cable whose list has no sheet (a reading buffer, a test, a headless tool) asks nothing.

#include <QByteArray>
#include <QString>

class TListPuntatori;
class TSchematicDrawing;

class TProjectLink {
public:
    virtual ~TProjectLink() = default;
    // The next device number of the project.
    virtual int NextDeviceNumber() = 0;
    // A change of the network: the project becomes modified and, with resultsInvalid, its
    // calculation results invalid.
    virtual void MarkChanged(bool modified, bool resultsInvalid) = 0;
    // The article text of the catalogue device item (code, library identifier), the project's
    // own library first; empty when there is none.
    virtual QString FindDeviceArticle(const QString& code, const QString& libraryId) = 0;
    // The symbol picture of that item (its stored picture record), empty when there is none.
    virtual QByteArray FindDeviceSymbol(const QString& code, const QString& libraryId) = 0;
};

class TSheetLink {
public:
    virtual ~TSheetLink() = default;
    // The project of the sheet; never nullptr.
    virtual TProjectLink& Project() = 0;
    // The sheet's drawing; nullptr when the sheet is not shown by one.
    virtual TSchematicDrawing* Drawing() = 0;
};

// The program's UID registry. Made and owned by the start-up routine, which sets this pointer;
// null before that (UIDs are then written without being registered).
extern TListPuntatori* ListaPuntatori;
