#pragma once
// The conversion of an older schema (QmcFile.h) into a project: one new A4 sheet with the
// devices, their labels, the cable paths rebuilt from nodes and segments, the free texts and the
// bill of materials. Every old device and cable type is mapped onto a catalogue item: an item of
// the conversion library, or the main catalogue's item of the same code when it can stand in
// its place. The run is framed by the conversion page (TConversionPageForm) before and after,
// and reports its progress to the project's progress listeners.
//
// A failure while the schema is read or built (a damaged file, a type the conversion library
// does not hold, a cable path that cannot be walked) shows message 129 and leaves no project.
// Below 129 stands why: the damaged part, the number no form takes, or the warnings of every
// device and cable type without a counterpart in the conversion library (one is enough to refuse
// the schema); then, after an empty line, the warnings of the bill's articles the library does
// not hold.

#include "ConversionPageForm.h"
#include "ProgettoFile.h"
#include "QmcFile.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <set>
#include <vector>

class TCavoLibreria;
class TDispositivoLibreria;
class TFigure;
class TFoglio;
class TGruppoFogli;
class TJCad;
class TLibreria;

// The outcome of looking a catalogue code up: 0 no item; 1 an item only the conversion library
// has; 2 the main catalogue's item, which can stand for the conversion library's; 3 the
// conversion library's item, which the main catalogue's of that code cannot replace.
template <class TItem> struct TQmcMatch {
    int Result = 0;
    TItem* Item = nullptr;
};

// Whether the main catalogue's item m has the port shape of the conversion library's item c.
bool QmcSamePortShape(const TDispositivoLibreria& c, const TDispositivoLibreria& m);
// The index among m's ports of the port that stands for c's port p; -1 when none does.
int QmcMapPortIndex(int p, const TDispositivoLibreria& c, const TDispositivoLibreria& m);
// The item a code maps onto, with the conversion library and the main catalogue (either may be
// missing).
TQmcMatch<TDispositivoLibreria> QmcMatchDeviceItem(const QString& code, const TLibreria* conversion,
                                                   const TLibreria* main);
TQmcMatch<TCavoLibreria> QmcMatchCableItem(const QString& code, const TLibreria* conversion,
                                           const TLibreria* main);

// One conversion: the schema of the stream into the project, which must have drawn sheets.
class TQmcad1 {
public:
    TQmcad1(TProgettoFile& project, TLibreria& conversionLibrary, TStream& stream);
    ~TQmcad1();
    TQmcad1(const TQmcad1&) = delete;
    TQmcad1& operator=(const TQmcad1&) = delete;

    // Why the stream holds no readable head, naming the damaged part and its byte; empty when
    // it does. The stream is at 0 before and after.
    QString HeadProblem() { return QmcHeadProblem(FStream); }
    // Page 0, the conversion, page 1. true when the project holds the converted schema and the
    // user went on past the last page; false when page 0 was cancelled (nothing changed), the
    // conversion failed (message 129, the new sheet removed; a damaged part of the file named
    // below it) or page 1 was cancelled.
    bool Convert();

private:
    // The steps of the conversion, in order; each raises on failure.
    void ReadBill(TQmcReader& reader);
    void ReadDeviceTypes(TQmcReader& reader);
    void ReadCableTypes(TQmcReader& reader);
    void ReadPlacements(TQmcReader& reader);
    void ReadLinks(TQmcReader& reader, bool segments);
    void CreateDevices();
    void CreateNodes();
    void CreateSegments();
    void CreateCables();
    void CheckArticles();
    void CreateTexts();

    // The item into the project library's group for a match of result 1 (group 0) or 3 (1).
    void KeepDeviceItem(const TQmcMatch<TDispositivoLibreria>& match);
    void KeepCableItem(const TQmcMatch<TCavoLibreria>& match);
    TDispositivoLibreria* FindDeviceType(const QString& code) const;
    TCavoLibreria* FindCableType(const QString& code) const;
    // The figure an end of a link names: a port circle or a node.
    TFigure& ResolveEnd(int32_t object, int32_t point) const;
    void BuildCable(TCavoQmcad1& record, int index);
    TFigure* NextSegmentAtNode(TFigure& node, TFigure* previous) const;
    // The unplaced text owned by the reference ("o" or "p" and the index) becomes the label.
    void PlaceDeviceLabel(TDispositivoQmcad1& device, int index);
    void PlaceCableLabel(TCavo& cable, int index);
    TTextQmcad1* TakeOwnedText(const QString& owner);
    // Whether an owner reference names a device or a cable the conversion made.
    bool OwnerExists(const QString& owner) const;
    // Message 129 with the cause after it and, after an empty line, the bill's articles not
    // found, shown; the new sheet removed.
    void Refuse(const QString& cause);

    TProgettoFile& FProject;
    TLibreria& FConversion;
    TLibreria* FMain = nullptr;
    TStream& FStream;
    TGruppoFogli* FGroup = nullptr;
    TFoglio* FSheet = nullptr;
    TJCad* FCad = nullptr;
    std::vector<TDispositivoLibreria*> FDeviceTypes;
    std::vector<TCavoLibreria*> FCableTypes;
    std::vector<TQmcObject> FObjects;
    std::vector<TCollegamentoQmcad1> FSegments;
    std::vector<TCavoQmcad1> FCables;
    // The indices of the cable records that became cables.
    std::set<int> FMadeCables;
    TQmcBill FBill;
    // The warnings of the bill's articles the conversion library does not hold (message 124).
    QStringList FMissingArticles;
    // The warnings of the device and cable types no item stands for (messages 127, 128); one is
    // enough to refuse the schema.
    QStringList FMissingTypes;
    int32_t FDeviceTypeCount = 0;
};

// The converter the program hands the project loader.
class TQmcConverter : public ISchemaConverter {
public:
    // A stream whose head is not readable raises EDamagedRecord naming the damaged part and its
    // byte (message 8 for the loader, the reason below it).
    bool Convert(TProgettoFile& project, TLibreria& conversionLibrary, TStream& stream) override;
};
