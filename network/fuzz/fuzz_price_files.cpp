// Arbitrary bytes as the price file and the custom-product file, read as start-up reads them
// (through the buffered read stream of a file) and as records in memory, and as an activity
// list: the readers must end in EStreamError on damage, never crash, hang or allocate beyond
// what the bytes hold. A list that was read is written again and must read back to the same
// bytes.

#include "BufferedStream.h"
#include "FilePrezzi.h"
#include "UIServices.h"

#include <QTemporaryFile>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

template <class L> void RoundTrip(const L& list) {
    TMemoryStream first;
    list.SaveToStream(first);
    first.SetPosition(0);
    const std::unique_ptr<L> again = L::LoadFromStream(first);
    TMemoryStream second;
    again->SaveToStream(second);
    if (second.Bytes() != first.Bytes()) std::abort();
}

template <class L> void ReadInMemory(const QByteArray& bytes) {
    std::unique_ptr<L> list;
    try {
        TMemoryStream s(bytes);
        TReadBufferFilter buffered(s);
        list = L::LoadFromStream(buffered);
    } catch (const EOndaError&) {
        return;
    }
    RoundTrip(*list);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Duplicate entries are reported: kept for this input only.
    static TScriptedUIServices ui;
    ui.Clear();
    SetUIServices(&ui);
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ReadInMemory<TListPrezziProdotto>(bytes);
    ReadInMemory<TListProdottiPersonalizzati>(bytes);
    ReadInMemory<TListAttivita>(bytes);

    // The file routines on the same bytes: they never throw.
    static QTemporaryFile file;
    if (!file.isOpen() && !file.open()) return 0;
    file.resize(0);
    file.seek(0);
    file.write(bytes);
    file.flush();
    std::unique_ptr<TListPrezziProdotto> prices;
    if (LoadPriceListFile(file.fileName(), prices) == TPriceFileLoad::Loaded) RoundTrip(*prices);
    std::unique_ptr<TListProdottiPersonalizzati> products;
    if (LoadCustomProductFile(file.fileName(), products) == TPriceFileLoad::Loaded) RoundTrip(*products);
    return 0;
}
