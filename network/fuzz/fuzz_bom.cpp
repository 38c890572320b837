// Arbitrary bytes as a bill-of-materials record, read directly and through the buffered read
// stream, against a project that resolves some entries and drops the others: the reader must
// end in EStreamError on damage, never crash, hang or allocate beyond what the bytes hold. A
// bill that was read is written again and must read back to the same bytes.

#include "BufferedStream.h"
#include "CatalogoCavi.h"
#include "CatalogoDispositivi.h"
#include "ListaMateriali.h"
#include "Prezzi.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Resolves device articles whose code starts with "D", cable articles whose code starts with
// "C", and the custom products "P" (additional product) and "L" (labour item).
class TFuzzProject : public TBillProject {
public:
    TFuzzProject() {
        auto product = std::make_unique<TProdottoAggiuntivo>();
        product->Identity = QStringLiteral("P");
        Products.AdditionalProducts.Add(std::move(product));
        auto labour = std::make_unique<TManodopera>();
        labour->Identity = QStringLiteral("L");
        Products.Labour.Add(std::move(labour));
    }
    TDispositivoLibreria* FindDeviceItem(const QString& code, const QString&) override {
        return code.startsWith(QLatin1Char('D')) ? &FDevice : nullptr;
    }
    TCavoLibreria* FindCableItem(const QString& code, const QString&) override {
        return code.startsWith(QLatin1Char('C')) ? &FCable : nullptr;
    }
    const TListProdottiPersonalizzati& GetCustomProducts() override { return Products; }
    double GetItemPrice(const TBillSheet*, const TDispositivoLibreria&, int) override { return 1; }
    double GetItemPrice(const TBillSheet*, const TCavoLibreria&, int) override { return 1; }
    double GetItemPrice(const TBillSheet*, const TProdottoAggiuntivo&, int) override { return 1; }
    double GetItemPrice(const TBillSheet*, const TManodopera&, int) override { return 1; }

    TListProdottiPersonalizzati Products;

private:
    TDerivatoreLibreria FDevice;
    TCavoCoassialeLibreria FCable;
};

QByteArray Bytes(const TListaMateriali& bill) {
    TMemoryStream out;
    bill.SaveToStream(out);
    return out.Bytes();
}

void ReadAndRewrite(TStream& stream, TFuzzProject& project) {
    std::unique_ptr<TListaMateriali> bill;
    try {
        bill = TListaMateriali::LoadFromStream(stream, project);
    } catch (const EOndaError&) {
        return;
    }
    // What was kept resolves again: the second reading keeps everything.
    const QByteArray first = Bytes(*bill);
    TMemoryStream again(first);
    if (Bytes(*TListaMateriali::LoadFromStream(again, project)) != first) std::abort();
    // The totals and the merged copy of the entries read.
    bill->CollectTotals(project, {}, {bill.get()});
    bill->CreateMergedCopy();
    bill->GetListValue(nullptr, project);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TFuzzProject project;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TMemoryStream direct(bytes);
    ReadAndRewrite(direct, project);
    TMemoryStream source(bytes);
    TReadBufferFilter buffered(source);
    ReadAndRewrite(buffered, project);
    return 0;
}
