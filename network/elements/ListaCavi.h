#pragma once
// The cables of one sheet. The list owns them and stores them inside the sheet record, the
// clipboard and the object templates.

#include "Cavi.h"
#include "ModelLinks.h"
#include "Stream.h"
#include "UID.h"

#include <QString>
#include <memory>
#include <vector>

class TListDispositivi;

class TListCavi : public TOndaObject, public TUIDCarrier {
public:
    // Empty, with a new UID.
    TListCavi();
    // Frees every cable.
    ~TListCavi() override;
    TListCavi(const TListCavi&) = delete;
    TListCavi& operator=(const TListCavi&) = delete;

    QString ClassName() const override { return QStringLiteral("TListCavi"); }
    static QString GetVersion() { return StreamUtil::Version; }

    // The owning sheet, set by the sheet; nullptr for a reading buffer.
    TSheetLink* Sheet = nullptr;

    int Count() const { return static_cast<int>(FItems.size()); }
    TCavo& Item(int index) const { return *FItems.at(static_cast<size_t>(index)); }
    // Appends the cable; its Owner becomes this list.
    TCavo& Add(std::unique_ptr<TCavo> cable);
    int IndexOf(const TCavo* cable) const;
    // Takes the cable out and hands it over (its Owner is cleared).
    std::unique_ptr<TCavo> Extract(int index);
    // Hands every cable over (the list keeps none): the cables have gone to another list.
    std::vector<std::unique_ptr<TCavo>> ReleaseAll();

    // tag 1 "TListCavi", 2 "1.0", 3 the count, then per cable tag 4 its class name and its
    // record. The port ends of the paths refer to devices by their index in devices.
    void SaveToStream(const TListDispositivi& devices, TStream& stream, bool withUIDs,
                      bool forceLabels) const;
    // A new list of the stored cables, each owned by it. A count of 0 or less reads no cable.
    // An unknown class name, a wrong tag or a damaged cable record raises EStreamError and
    // returns nothing. deviceCount, when not negative, bounds the device index of every port
    // end of the paths (the device list read before).
    static std::unique_ptr<TListCavi> LoadFromStream(TStream& stream, bool withUIDs, int deviceCount = -1);

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<std::unique_ptr<TCavo>> FItems;
};
