/*
 * Keeps cables in an ordered vector that owns them, and writes and reads it as a tagged record.
 * Add points a cable's Owner at this list, and Extract and ReleaseAll clear it on the way out.
 * Loading fills a new list through the same Add, so read cables get their Owner too.
 */
#include "ListaCavi.h"

#include "Dispositivi.h"
#include "OndaError.h"

TListCavi::TListCavi() {
    AssignUID(NewUID());
}

TListCavi::~TListCavi() {
    // Last first, as the cables were stacked.
    while (!FItems.empty())
        FItems.pop_back();
}

TCavo& TListCavi::Add(std::unique_ptr<TCavo> cable) {
    // Set before the move, which leaves the cable pointer null.
    cable->Owner = this;
    FItems.push_back(std::move(cable));
    return *FItems.back();
}

int TListCavi::IndexOf(const TCavo* cable) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == cable) return static_cast<int>(i);
    return -1;
}

std::unique_ptr<TCavo> TListCavi::Extract(int index) {
    // A bad index throws here, before anything changes; -1 becomes a huge size_t and fails too.
    // After the erase, later cables move down one index.
    std::unique_ptr<TCavo> cable = std::move(FItems.at(static_cast<size_t>(index)));
    FItems.erase(FItems.begin() + index);
    cable->Owner = nullptr;
    return cable;
}

std::vector<std::unique_ptr<TCavo>> TListCavi::ReleaseAll() {
    std::vector<std::unique_ptr<TCavo>> cables = std::move(FItems);
    FItems.clear();
    for (auto& cable : cables)
        cable->Owner = nullptr;
    return cables;
}

void TListCavi::SaveToStream(const TListDispositivi& devices, TStream& stream, bool withUIDs,
                             bool forceLabels) const {
    StreamUtil::WriteHeader(stream, ClassName());
    StreamUtil::WriteTaggedInt(3, stream, Count());
    for (const auto& cable : FItems) {
        // The name precedes the record because loading picks the reader by it.
        StreamUtil::WriteTaggedString(4, stream, cable->ClassName());
        cable->SaveToStream(devices, stream, withUIDs, forceLabels);
    }
}

std::unique_ptr<TListCavi> TListCavi::LoadFromStream(TStream& stream, bool withUIDs, int deviceCount) {
    StreamUtil::ReadHeader(stream, QStringLiteral("TListCavi"));
    const int32_t count = StreamUtil::ReadTaggedInt(3, stream);
    auto list = std::make_unique<TListCavi>();
    for (int32_t i = 0; i < count; ++i) {
        const TCableLoader loader = FindCableClass(StreamUtil::ReadTaggedString(4, stream));
        // If a record throws, the unique_ptr frees the cables read so far.
        list->Add(loader(stream, withUIDs, deviceCount));
    }
    return list;
}
