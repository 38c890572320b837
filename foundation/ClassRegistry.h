#pragma once
// Class registries: a list of classes with a parallel list of their stored names, through
// which a reader turns the class name in a record back into a loader for that class.
//
// A registered "class" is its name and its class-level loader, a function that reads the
// element's record from the stream and returns the new object.

#include "OndaError.h"
#include "Stream.h"
#include "StreamUtil.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

// Four cable classes were once stored under other names; every look-up reads them as the
// current ones (exact, case-sensitive comparison of the whole name).
QString MapOldClassName(const QString& storedName);

template <class TBase> class TClassRegistry {
public:
    using TLoader = std::function<std::unique_ptr<TBase>(TStream&)>;

    void Register(const QString& name, TLoader loader) {
        FNames.append(name);
        FLoaders.push_back(std::move(loader));
    }

    int Count() const { return static_cast<int>(FLoaders.size()); }
    const QStringList& Names() const { return FNames; }

    // Index of the stored name (old names mapped, case ignored), or -1.
    int IndexOf(const QString& storedName) const {
        // Names are read back as they were written: the exact name is looked for first.
        for (int i = 0; i < FNames.size(); ++i)
            if (FNames[i] == storedName) return i;
        const QString name = MapOldClassName(storedName);
        for (int i = 0; i < FNames.size(); ++i)
            if (FNames[i].compare(name, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }

    // The loader of a stored name; an unknown name raises EStreamError and so ends the load.
    const TLoader& FindClassByName(const QString& storedName) const {
        const int i = IndexOf(storedName);
        if (i < 0) throw EStreamError();
        return FLoaders[static_cast<size_t>(i)];
    }

    // Reads the element whose class name has just been read.
    std::unique_ptr<TBase> Load(const QString& storedName, TStream& stream) const {
        std::unique_ptr<TBase> object = FindClassByName(storedName)(stream);
        if (!object) throw EStreamError();
        return object;
    }

private:
    QStringList FNames;
    std::vector<TLoader> FLoaders;
};

// Lists of polymorphic elements: tag 1 list class name, tag 2 "1.0", tag 3 the count, then
// per element tag 4 its class name and its own record. items is a range of (smart) pointers
// to objects with ClassName() and Save(TStream&).
template <class TItems>
void WritePolymorphicList(TStream& stream, const QString& listClassName, const TItems& items) {
    StreamUtil::WriteHeader(stream, listClassName);
    StreamUtil::WriteTaggedInt(3, stream, static_cast<int32_t>(std::size(items)));
    for (const auto& item : items) {
        StreamUtil::WriteTaggedString(4, stream, item->ClassName());
        item->Save(stream);
    }
}

// Reads such a list; each element is handed to accept as it is created, so that nothing
// half-read stays behind when a later element fails. A count of 0 or less reads nothing;
// a count larger than the elements present fails when the stream runs out.
template <class TBase, class TAccept>
void ReadPolymorphicList(TStream& stream, const QString& listClassName, const TClassRegistry<TBase>& registry,
                         TAccept&& accept) {
    StreamUtil::ReadHeader(stream, listClassName);
    const int32_t count = StreamUtil::ReadTaggedInt(3, stream);
    for (int32_t i = 0; i < count; ++i) {
        const QString name = StreamUtil::ReadTaggedString(4, stream);
        accept(registry.Load(name, stream));
    }
}
