// Arbitrary bytes as a test point's record: the reader must end in EStreamError on damage,
// never crash, hang or allocate beyond what the bytes hold. What was read becomes the test
// point of a port without a drawing (any name, extent, font and flag), builds its text and is
// written again; reading that record back and writing it once more must give the same bytes.

#include "OndaError.h"
#include "PuntiContatto.h"
#include "TestPoint.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        TMemoryStream in(bytes);
        std::unique_ptr<TParamTestPoint> params = TTestPoint::LoadParamsFromStream(in);
        TPuntoContattoUscita port;
        TTestPoint& testPoint = TTestPoint::Create(port, *params);
        (void)testPoint.BuildText();
        TMemoryStream first;
        testPoint.SaveToStream(first);
        TMemoryStream again(first.Bytes());
        std::unique_ptr<TParamTestPoint> copy = TTestPoint::LoadParamsFromStream(again);
        TPuntoContattoUscita other;
        TMemoryStream second;
        TTestPoint::Create(other, *copy).SaveToStream(second);
        if (second.Bytes() != first.Bytes()) std::abort();
    } catch (const EOndaError&) {
    }
    return 0;
}
