// A stretching rich text component with any bytes as its text (RTF, or plain text when the
// reader refuses it), laid out page after page for at most three pages: each page starts where
// the last one stopped, takes no more room than the page has, and the pages' ranges together
// are the start of the text without a character twice; the text ends before the third page is
// over or continues. The first byte chooses the width (10 to 73 mm), the second the page's
// height (1 to 64 mm); the rest is the text.
#include "Band.h"
#include "RichEdit.h"
#include "RichText.h"
#include "GuiFuzzStart.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    StartFuzzGui(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 64 * 1024) return 0;
    const int width = 10000 + (data[0] % 64) * 1000;
    const int height = 1000 + (data[1] % 64) * 1000;
    const QByteArray text(reinterpret_cast<const char*>(data) + 2, qsizetype(size - 2));

    TrpOwner form;
    auto band = std::make_unique<TrpDetailBand>(&form);
    band->StartRun();
    auto* rich = new TrpRichText(band->Owner());
    rich->SetBounds(0, 0, width, 5000);
    rich->SetBand(band.get());
    rich->SetStretch(true);
    rich->SetRichText(QString::fromLatin1(text));
    const QString all = rich->RichEdit().CharRange(0, rich->RichEdit().TextLength());

    QString printed;
    for (int page = 0; page < 3; ++page) {
        const int top = 10000;
        band->SetPrintPosRect(QRect(QPoint(6350, top), QPoint(203650, top + height)));
        band->SetCurrentPosition(top);
        band->SetPageBottom(top + height);
        band->SetSpaceUsed(0);
        band->SetOverFlow(false);
        band->SetPartialGeneration(false);
        band->SetPartialAdjustment(0);
        band->SetMaxStretchable(nullptr);
        rich->Init();
        if (!rich->OverFlow) rich->DrawComponent = true;
        rich->Generate();
        if (rich->SpaceUsed() > height) abort();
        if (rich->EndCharPos >= rich->StartCharPos) {
            if (rich->StartCharPos != printed.size()) abort();
            printed +=
                rich->RichEdit().CharRange(rich->StartCharPos, rich->EndCharPos - rich->StartCharPos + 1);
        }
        if (!all.startsWith(printed)) abort();
        const bool more = rich->OverFlow;
        rich->UpdateDrawState();
        if (!more) {
            if (printed != all) abort();
            break;
        }
    }
    rich->SetBand(nullptr);
    delete rich;
    return 0;
}
