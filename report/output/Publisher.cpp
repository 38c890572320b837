#include "Publisher.h"

#include "DrawCommand.h"
#include "EngineTexts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <mutex>
#include <typeinfo>

// ---- TrpDevice

TrpDevice::TrpDevice(TrpOwner* owner) : TrpCommunicator(owner) {}

TrpDevice::~TrpDevice() {
    if (FPublisher) FPublisher->RemoveDevice(this);
}

void TrpDevice::SetPublisher(TrpPublisher* publisher) {
    if (FPublisher) FPublisher->RemoveDevice(this);
    FPublisher = publisher;
    if (publisher) publisher->AddDevice(this);
    if (OnSetPublisher) OnSetPublisher(this);
}

void TrpDevice::SetActive(bool value) {
    if (!FBusy) FActive = value;
}

void TrpDevice::SetStackable(bool value) {
    if (!FPublisher && !FBusy) FStackable = value;
}

void TrpDevice::SetStackName(const QString& value) {
    if (!FPublisher && !FBusy) FStackName = value;
}

void TrpDevice::StartJob() {
    if (FBusy) return;
    FBusy = true;
    FCancelled = false;
    if (OnStartJob) OnStartJob(this);
}

void TrpDevice::EndJob() {
    if (!FBusy) return;
    FBusy = false;
    FWaitingForPage = true;
    if (OnEndJob) OnEndJob(this);
}

void TrpDevice::Cancel() {
    FBusy = false;
    FCancelled = true;
    if (OnCancelJob) OnCancelJob(this);
}

void TrpDevice::Reset() {
    FPageRequest.Reset();
    FCancelled = false;
    FWaitingForPage = true;
}

void TrpDevice::ReceivePage(TrpPage& page) {
    FIsMessagePage = false;
    FIsRequestedPage = FPageRequest.IsRequestedPage(page);
    FIsMessagePage = page.Calculation || (!page.Final && NeedsFinalPages());
    if (OnPageReceive) OnPageReceive(this, page);
    TrpParamList params;
    params.AddObject("Page", &page);
    SendEventNotify(this, evDevicePageReceived, &params);
    if (FWaitingForPage && page.Final && !page.Calculation) FWaitingForPage = !FPageRequest.IsLastRequestedPage(page);
}

void TrpDevice::RequestPages() {
    TrpPublisher* publisher = FPublisher;
    if (!publisher) return;
    FWaitingForPage = true;
    publisher->StartJob();
    try {
        publisher->RequestPages();
    } catch (...) {
        if (!FWaitingForPage && FPublisher) FPublisher->EndJob();
        throw;
    }
    if (!FWaitingForPage && FPublisher) FPublisher->EndJob();
}

void TrpDevice::DrawPage(TrpPage& page) {
    const TrpPageDef pageDef = page.PageDef();
    const int count = page.GetDrawCommandCount();
    for (int i = 0; i < count && i < page.GetDrawCommandCount(); ++i) {
        TrpDrawCommand* command = page.GetDrawCommand(i);
        if (command->Left <= pageDef.mmWidth && command->Top <= pageDef.mmHeight) command->Draw(*this);
    }
}

// ---- TrpPublisher

TrpPublisher::TrpPublisher(TrpOwner* owner) : TrpCommunicator(owner) {}

TrpPublisher::~TrpPublisher() {
    std::vector<TrpDevice*> all = FDevices;
    for (const auto& [name, stack] : FStacks)
        for (TrpDevice* device : stack)
            if (std::find(all.begin(), all.end(), device) == all.end()) all.push_back(device);
    FDevices.clear();
    FStacks.clear();
    for (TrpDevice* device : all) {
        device->FPublisher = nullptr;
        if (device->OnSetPublisher) device->OnSetPublisher(device);
    }
    FreeCache();
}

bool TrpPublisher::Attached(const TrpDevice* device) const {
    if (std::find(FDevices.begin(), FDevices.end(), device) != FDevices.end()) return true;
    for (const auto& [name, stack] : FStacks)
        if (std::find(stack.begin(), stack.end(), device) != stack.end()) return true;
    return false;
}

void TrpPublisher::AddDevice(TrpDevice* device) {
    if (!device || Attached(device)) return;
    if (device->Stackable()) {
        std::vector<TrpDevice*>& stack = FStacks[device->StackName()];
        if (!stack.empty()) FDevices.erase(std::remove(FDevices.begin(), FDevices.end(), stack.back()), FDevices.end());
        stack.push_back(device);
    }
    FDevices.push_back(device);
}

void TrpPublisher::RemoveDevice(TrpDevice* device) {
    FDevices.erase(std::remove(FDevices.begin(), FDevices.end(), device), FDevices.end());
    if (device->Stackable()) {
        const auto it = FStacks.find(device->StackName());
        if (it != FStacks.end()) {
            std::vector<TrpDevice*>& stack = it->second;
            const bool wasTop = !stack.empty() && stack.back() == device;
            stack.erase(std::remove(stack.begin(), stack.end(), device), stack.end());
            if (wasTop && !stack.empty()) FDevices.push_back(stack.back());
            if (stack.empty()) FStacks.erase(it);
        }
    }
    device->FPublisher = nullptr;
}

void TrpPublisher::Broadcast(TBroadcast kind, TrpPage* page) {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    // A snapshot: a device that a call detaches is passed by, one that it attaches waits for
    // the next broadcast.
    const std::vector<TrpDevice*> devices = FDevices;
    for (TrpDevice* device : devices) {
        if (std::find(FDevices.begin(), FDevices.end(), device) == FDevices.end()) continue;
        if (!device->Active()) continue;
        switch (kind) {
        case TBroadcast::Cancel:
            if (device->WaitingForPage()) device->Cancel();
            break;
        case TBroadcast::EndJob: device->EndJob(); break;
        case TBroadcast::CollectRequest:
            if (device->WaitingForPage()) {
                if (device->OnPageRequest) device->OnPageRequest(device);
                AddPageRequest(device->PageRequest());
            }
            break;
        case TBroadcast::ReceivePage:
            if (device->WaitingForPage()) device->ReceivePage(*page);
            break;
        case TBroadcast::StartJob: device->StartJob(); break;
        case TBroadcast::Reset: device->Reset(); break;
        }
    }
}

void TrpPublisher::StartJob() {
    Broadcast(TBroadcast::StartJob);
}

void TrpPublisher::AddPageRequest(const TrpPageRequest& request) {
    if (!FFirstPageRequest && !FRequestingPages && !FGeneratingPages) FFirstPageRequest = true;
    FPageRequestsGranted = false;
    if (FFirstPageRequest) {
        FPageRequest = request;
        FFirstPageRequest = false;
    } else if (FPageRequest.PageSetting != psAll) {
        FPageRequest.Merge(request);
    }
}

void TrpPublisher::RequestPages() {
    FRequestingPages = true;
    FFirstPageRequest = true;
    try {
        Broadcast(TBroadcast::CollectRequest);
    } catch (...) {
        FRequestingPages = false;
        throw;
    }
    FRequestingPages = false;
    FGeneratingPages = true;
    if (FRequestingPages || FPageRequestsGranted) return;
    if (ServeFromCache()) {
        FPageRequestsGranted = true;
        return;
    }
    if (OnPageRequest) OnPageRequest(this, FPageRequest);
    SendEventNotify(this, evPagesRequested, nullptr);
}

// ---- The page cache

// A cached page. A preview keeps every page of a long report, so a kept page takes as little
// memory as it can: memory a print has not touched before costs about as much as making the page.
// Its plain texts (of class TrpDrawText exactly) are packed into bytes (see TTextPacker), with
// their fonts in the publisher's table of fonts; the page's values and its other commands
// (pictures, shapes, rich texts, the outline, the texts whose value comes later) are copies in a
// page of their own, which the count of later pages updates as before. The whole page is made
// again from them when it is asked for.
struct TrpPublisher::TCachedPage {
    // What few texts have, kept apart so that every other text takes less room.
    struct TTextExtra {
        QString ExpansionKey;
        QStringList WrappedText;
        QStringList TabStopPositions;
    };

    std::unique_ptr<TrpPage> Others = std::make_unique<TrpPage>();
    std::unique_ptr<uint8_t[]> Texts; // TextCount texts, packed
    int TextCount = 0;
    // The extras and the click handlers of the texts that have them, in the texts' order.
    std::vector<TTextExtra> Extras;
    std::vector<std::function<void(TrpDrawCommand*)>> Clicks;
};

namespace {

// Whether the command is kept as a value in the cache: a plain text, no family of it.
bool KeptAsValue(const TrpDrawCommand& command) {
    return typeid(command) == typeid(TrpDrawText);
}

int FontIndexIn(std::vector<TrpFont>& fonts, const TrpFont& font) {
    for (size_t i = fonts.size(); i-- > 0;)
        if (fonts[i] == font) return int(i);
    fonts.push_back(font);
    return int(fonts.size()) - 1;
}

// A text's values as numbers, those that change from row to row first.
enum TTextField {
    tfDrawTop, tfDrawBottom, tfTop, tfMeasuredTextWidth, tfDrawLeft, tfDrawRight, tfLeft,
    tfWidth, tfHeight, tfFont, tfFlags, tfBand, tfColor, tfTag, tfLeading, tfMeasuredFontHeight,
    tfMeasuredLineHeight, tfBandSaveNo, tfComponentSaveNo, tfSaveLength, tfDataType,
    tfTextAlignment, TextFieldCount
};
using TTextRecord = std::array<uint64_t, TextFieldCount>;

enum TTextFlag : uint64_t {
    tgClickable = 1, tgAutoSize = 2, tgForceJustifyLastLine = 4, tgIsMemo = 8, tgTransparent = 16,
    tgWordWrap = 32, tgBandSave = 64, tgComponentSave = 128, tgOnClick = 256, tgExtra = 512
};

// The text's whole numbers and its flags, each with its field or its bit.
const std::pair<TTextField, int TrpDrawText::*> NumberFields[] = {
    {tfDrawTop, &TrpDrawText::DrawTop},
    {tfDrawBottom, &TrpDrawText::DrawBottom},
    {tfTop, &TrpDrawText::Top},
    {tfMeasuredTextWidth, &TrpDrawText::MeasuredTextWidth},
    {tfDrawLeft, &TrpDrawText::DrawLeft},
    {tfDrawRight, &TrpDrawText::DrawRight},
    {tfLeft, &TrpDrawText::Left},
    {tfWidth, &TrpDrawText::Width},
    {tfHeight, &TrpDrawText::Height},
    {tfTag, &TrpDrawText::Tag},
    {tfLeading, &TrpDrawText::Leading},
    {tfMeasuredFontHeight, &TrpDrawText::MeasuredFontHeight},
    {tfMeasuredLineHeight, &TrpDrawText::MeasuredLineHeight},
    {tfBandSaveNo, &TrpDrawText::BandSaveNo},
    {tfComponentSaveNo, &TrpDrawText::ComponentSaveNo},
    {tfSaveLength, &TrpDrawText::SaveLength},
};
const std::pair<TTextFlag, bool TrpDrawText::*> FlagFields[] = {
    {tgClickable, &TrpDrawText::Clickable},
    {tgAutoSize, &TrpDrawText::AutoSize},
    {tgForceJustifyLastLine, &TrpDrawText::ForceJustifyLastLine},
    {tgIsMemo, &TrpDrawText::IsMemo},
    {tgTransparent, &TrpDrawText::Transparent},
    {tgWordWrap, &TrpDrawText::WordWrap},
    {tgBandSave, &TrpDrawText::BandSave},
    {tgComponentSave, &TrpDrawText::ComponentSave},
};

// Unsigned numbers in 7-bit groups, the low first, the high bit marking a group that follows;
// differences folded so that small ones of either sign are short.
uint8_t* PutNumber(uint8_t* at, uint64_t value) {
    while (value >= 0x80) {
        *at++ = uint8_t(value | 0x80);
        value >>= 7;
    }
    *at++ = uint8_t(value);
    return at;
}

uint64_t GetNumber(const uint8_t*& at) {
    uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t byte = *at++;
        value |= uint64_t(byte & 0x7F) << shift;
        if (byte < 0x80) return value;
    }
}

uint64_t Folded(uint64_t difference) {
    return (difference << 1) ^ uint64_t(int64_t(difference) >> 63);
}

uint64_t Unfolded(uint64_t folded) {
    return (folded >> 1) ^ (0 - (folded & 1));
}

// Packs and unpacks a page's plain texts. A text is written as the values that differ from the
// last text of its component on the page (from the page's text before it, for the first of a
// component), each as its difference: a row's text mostly differs from the same column's text of
// the row above only in its top and its own text. A text is: its place among the page's commands
// after the text before it; its component (an index among those met on the page, 0 and the
// pointer for a new one); a mask of the values written and those values; its text (length and
// width, then Latin-1 bytes or UTF-16).
class TTextPacker {
public:
    // The most a text can take.
    static size_t Bound(const TrpDrawText& text) {
        return 10 * (TextFieldCount + 4) + 2 * size_t(text.Text.size());
    }

    uint8_t* Put(uint8_t* at, int position, const TrpDrawText& text, const TTextRecord& record) {
        at = PutNumber(at, uint64_t(position - FPosition - 1));
        FPosition = position;
        const size_t slot = Slot(text.TextComponent);
        at = PutNumber(at, slot == FComponents.size() ? 0 : slot + 1);
        if (slot == FComponents.size()) {
            at = PutNumber(at, uint64_t(reinterpret_cast<uintptr_t>(text.TextComponent)));
            FComponents.push_back(text.TextComponent);
            FLast.push_back(FPrevious);
        }
        TTextRecord& base = FLast[slot];
        uint64_t mask = 0;
        for (int field = 0; field < TextFieldCount; ++field)
            if (record[size_t(field)] != base[size_t(field)]) mask |= uint64_t(1) << field;
        at = PutNumber(at, mask);
        for (int field = 0; field < TextFieldCount; ++field)
            if (mask & (uint64_t(1) << field)) at = PutNumber(at, Folded(record[size_t(field)] - base[size_t(field)]));
        base = record;
        FPrevious = record;

        const qsizetype length = text.Text.size();
        const QChar* chars = text.Text.constData();
        bool wide = false;
        for (qsizetype i = 0; i < length && !wide; ++i) wide = chars[i].unicode() > 0xFF;
        at = PutNumber(at, uint64_t(length) << 1 | uint64_t(wide));
        if (wide) {
            std::memcpy(at, chars, size_t(length) * 2);
            return at + length * 2;
        }
        for (qsizetype i = 0; i < length; ++i) *at++ = uint8_t(chars[i].unicode());
        return at;
    }

    const uint8_t* Get(const uint8_t* at, int& position, TrpCommunicator*& component, TTextRecord& record,
                       QString& text) {
        position = FPosition = FPosition + 1 + int(GetNumber(at));
        const uint64_t slot = GetNumber(at);
        if (slot == 0) {
            FComponents.push_back(reinterpret_cast<TrpCommunicator*>(uintptr_t(GetNumber(at))));
            FLast.push_back(FPrevious);
        }
        const size_t index = slot == 0 ? FComponents.size() - 1 : size_t(slot - 1);
        component = FComponents[index];
        TTextRecord& base = FLast[index];
        const uint64_t mask = GetNumber(at);
        for (int field = 0; field < TextFieldCount; ++field)
            if (mask & (uint64_t(1) << field)) base[size_t(field)] += Unfolded(GetNumber(at));
        record = base;
        FPrevious = base;

        const uint64_t header = GetNumber(at);
        const auto length = qsizetype(header >> 1);
        if (header & 1) {
            text.resize(length);
            std::memcpy(text.data(), at, size_t(length) * 2);
            return at + length * 2;
        }
        text = QString::fromLatin1(reinterpret_cast<const char*>(at), length);
        return at + length;
    }

private:
    // The component's index among those met; their count for a new one. Only the latest are
    // looked through, so that a page of a great many components is not searched at every text.
    size_t Slot(TrpCommunicator* component) const {
        constexpr size_t Searched = 64;
        const size_t count = FComponents.size();
        for (size_t i = count; i-- > 0 && count - i <= Searched;)
            if (FComponents[i] == component) return i;
        return count;
    }

    int FPosition = -1;
    std::vector<TrpCommunicator*> FComponents;
    std::vector<TTextRecord> FLast; // by component
    TTextRecord FPrevious{};
};

} // namespace

std::unique_ptr<TrpPage> TrpPublisher::WholePage(const TCachedPage& cached) const {
    auto page = std::make_unique<TrpPage>();
    TrpPage& others = *cached.Others;
    page->Assign(others); // the values and the other commands, in their order
    page->AbsolutePageCount = std::max(others.AbsolutePageCount, FKnownAbsolutePageCount);
    if (const auto known = FKnownPageCounts.find(others.ControlGroupBreakNo); known != FKnownPageCounts.end())
        page->PageCount = std::max(others.PageCount, known->second);
    // The texts that show the counts learn those that grew since the page was kept.
    if (page->AbsolutePageCount != others.AbsolutePageCount || page->PageCount != others.PageCount)
        page->UpdateDrawCommands(nullptr);
    TTextPacker packer;
    const uint8_t* at = cached.Texts.get();
    size_t clicks = 0, extras = 0;
    for (int i = 0; i < cached.TextCount; ++i) {
        int position = 0;
        TrpCommunicator* component = nullptr;
        TTextRecord value;
        auto text = std::make_unique<TrpDrawText>();
        at = packer.Get(at, position, component, value, text->Text);
        const uint64_t flags = value[tfFlags];
        for (const auto& [field, member] : NumberFields) text.get()->*member = int(value[field]);
        for (const auto& [bit, member] : FlagFields) text.get()->*member = (flags & bit) != 0;
        text->Band = reinterpret_cast<TrpCommunicator*>(uintptr_t(value[tfBand]));
        text->TextComponent = component;
        text->DataType = TrpDataType(value[tfDataType]);
        text->SetTextAlignment(TrpTextAlignment(value[tfTextAlignment]));
        text->Color = TColor(value[tfColor]);
        text->Font = FCachedFonts[size_t(value[tfFont])];
        if (flags & tgOnClick) text->OnClick = cached.Clicks[clicks++];
        if (flags & tgExtra) {
            const TCachedPage::TTextExtra& extra = cached.Extras[extras++];
            text->ExpansionKey = extra.ExpansionKey;
            text->TabStopPositions = extra.TabStopPositions;
            text->WrappedText = extra.WrappedText;
        }
        page->InsertChild(position, text.release());
    }
    return page;
}

bool TrpPublisher::ServeFromCache() {
    if (!FCachePages) return false;
    struct TReading {
        bool& Flag;
        explicit TReading(bool& flag) : Flag(flag) { Flag = true; }
        ~TReading() { Flag = false; }
    } reading(FReadingCache);
    const auto publish = [this](int pageNo) {
        const auto it = FPageCache.find(pageNo);
        if (it == FPageCache.end()) return false;
        const std::unique_ptr<TrpPage> page = WholePage(*it->second);
        PublishPage(*page);
        return true;
    };
    switch (FPageRequest.PageSetting) {
    case psAll: {
        const auto first = FPageCache.find(1);
        if (!FReportCompleted || first == FPageCache.end() ||
            int(FPageCache.size()) != std::max(first->second->Others->AbsolutePageCount, FKnownAbsolutePageCount))
            return false;
        std::vector<int> numbers;
        for (const auto& [number, page] : FPageCache) numbers.push_back(number);
        for (int number : numbers) publish(number);
        return true;
    }
    case psPageList: {
        bool all = true;
        const QStringList list = FPageRequest.PageList;
        for (const QString& line : list) all = publish(line.trimmed().toInt()) && all;
        return all;
    }
    case psSinglePage: return publish(FPageRequest.PageRequested);
    case psFirstPage: return publish(1);
    case psLastPage: return FReportCompleted && publish(FAbsolutePageCount);
    case psPageRange: return false;
    }
    return false;
}

void TrpPublisher::CachePage(const TrpPage& page) {
    auto cached = std::make_unique<TCachedPage>();
    TrpPage& others = *cached->Others;
    others.AbsolutePageNo = page.AbsolutePageNo;
    others.AbsolutePageCount = page.AbsolutePageCount;
    others.Color = page.Color;
    others.ControlGroupBreakNo = page.ControlGroupBreakNo;
    others.DocumentName = page.DocumentName;
    others.Final = page.Final;
    others.FirstPage = page.FirstPage;
    others.LanguageIndex = page.LanguageIndex;
    others.LastPage = page.LastPage;
    others.PageNo = page.PageNo;
    others.PageCount = page.PageCount;
    others.PassSetting = page.PassSetting;
    others.PrintDateTime = page.PrintDateTime;
    others.Producer = page.Producer;
    others.SetPrinterSetup(&page.PrinterSetup());
    others.Calculation = false;
    TTextPacker packer;
    FPacking.clear();
    size_t used = 0;
    for (int i = 0; i < page.GetDrawCommandCount(); ++i) {
        const TrpDrawCommand& command = *page.GetDrawCommand(i);
        if (!KeptAsValue(command)) {
            std::unique_ptr<TrpDrawCommand> copy = command.Clone();
            copy->SetPage(&others);
            copy.release(); // the page owns it
            continue;
        }
        const auto& source = static_cast<const TrpDrawText&>(command);
        TTextRecord value;
        for (const auto& [field, member] : NumberFields) value[field] = uint64_t(int64_t(source.*member));
        uint64_t flags = 0;
        for (const auto& [bit, member] : FlagFields)
            if (source.*member) flags |= bit;
        if (source.OnClick) {
            flags |= tgOnClick;
            cached->Clicks.push_back(source.OnClick);
        }
        if (!source.ExpansionKey.isEmpty() || !source.WrappedText.isEmpty() || !source.TabStopPositions.isEmpty()) {
            flags |= tgExtra;
            cached->Extras.push_back({source.ExpansionKey, source.WrappedText, source.TabStopPositions});
        }
        value[tfFlags] = flags;
        value[tfBand] = uint64_t(reinterpret_cast<uintptr_t>(source.Band));
        value[tfDataType] = uint64_t(source.DataType);
        value[tfTextAlignment] = uint64_t(source.TextAlignment());
        value[tfColor] = uint64_t(source.Color);
        value[tfFont] = uint64_t(FontIndexIn(FCachedFonts, source.Font));
        FPacking.resize(used + TTextPacker::Bound(source));
        used = size_t(packer.Put(FPacking.data() + used, i, source, value) - FPacking.data());
        ++cached->TextCount;
    }
    cached->Texts = std::make_unique_for_overwrite<uint8_t[]>(used);
    if (used) std::memcpy(cached->Texts.get(), FPacking.data(), used);
    cached->Clicks.shrink_to_fit();
    cached->Extras.shrink_to_fit();
    FPageCache[page.AbsolutePageNo] = std::move(cached);
    FLastAskedIndex = -1;
    // Earlier pages learn the count the engine knows now when they are made whole: the counts
    // are kept here for every page (telling each kept page at every later one would cost the
    // square of the pages of a report whose count grows with its pages).
    FKnownAbsolutePageCount = std::max(FKnownAbsolutePageCount, page.AbsolutePageCount);
    int& groupCount = FKnownPageCounts[page.ControlGroupBreakNo];
    groupCount = std::max(groupCount, page.PageCount);
}

void TrpPublisher::PublishPage(TrpPage& page) {
    if (FCachePages && !FReadingCache && page.Final && !page.Calculation) CachePage(page);
    Broadcast(TBroadcast::ReceivePage, &page);
    FPageRequestsGranted = FPageRequest.IsLastRequestedPage(page);
    if (page.LastPage && !FReportCompleted) {
        FReportCompleted = true;
        FAbsolutePageCount = page.AbsolutePageNo;
    }
    TrpParamList params;
    params.AddObject("Page", &page);
    SendEventNotify(this, evPagePublished, &params);
}

void TrpPublisher::EndJob() {
    FGeneratingPages = false;
    Broadcast(TBroadcast::EndJob);
    FFirstPageRequest = true;
    FPageRequest.Reset();
}

void TrpPublisher::CancelDevices() {
    Broadcast(TBroadcast::Cancel);
}

void TrpPublisher::ResetDevices() {
    Broadcast(TBroadcast::Reset);
}

void TrpPublisher::FreeCache() {
    FLastAskedIndex = -1;
    FWholePages.clear();
    FPageCache.clear();
    FCachedFonts.clear();
    std::vector<uint8_t>().swap(FPacking);
    FKnownAbsolutePageCount = 0;
    FKnownPageCounts.clear();
}

void TrpPublisher::ClearPages() {
    FReportCompleted = false;
    FAbsolutePageCount = 0;
    FPageRequestsGranted = false;
    FreeCache();
}

void TrpPublisher::Reset() {
    ClearPages();
    FFirstPageRequest = true;
    FPageRequest.Reset();
    SendEventNotify(this, evPublisherReset, nullptr);
}

QString TrpPublisher::GetStatus() const {
    for (const TrpDevice* device : FDevices)
        if (!device->Status().isEmpty()) return device->Status();
    return QString();
}

void TrpPublisher::SetStatus(const QString& text) {
    const std::vector<TrpDevice*> devices = FDevices;
    for (TrpDevice* device : devices) device->SetStatus(text);
}

bool TrpPublisher::HasOnlyScreenDevices() const {
    return std::all_of(FDevices.begin(), FDevices.end(), [](const TrpDevice* device) {
        return device->ClassName().compare(QLatin1String("TrpScreenDevice"), Qt::CaseInsensitive) == 0;
    });
}

TrpPage* TrpPublisher::GetCachedPage(int index) const {
    if (index < 0 || index >= int(FPageCache.size())) return nullptr;
    // Pages are asked for in their order, mostly: the walk starts from the last one asked.
    auto at = FPageCache.begin();
    if (FLastAskedIndex >= 0 && FLastAskedIndex <= index) {
        at = FLastAsked;
        std::advance(at, index - FLastAskedIndex);
    } else {
        std::advance(at, index);
    }
    FLastAsked = at;
    FLastAskedIndex = index;
    constexpr size_t KeptWhole = 8;
    if (FWholePages.size() >= KeptWhole) FWholePages.erase(FWholePages.begin());
    FWholePages.push_back(WholePage(*at->second));
    return FWholePages.back().get();
}

// ---- Device classes

namespace {

// The device classes and their descriptions are read and registered by every thread that makes
// producers (the background printing worker too).
std::recursive_mutex& DeviceRegistryLock() {
    static std::recursive_mutex lock;
    return lock;
}

std::vector<std::pair<QString, TrpDeviceFactory>>& DeviceClasses() {
    static std::vector<std::pair<QString, TrpDeviceFactory>> classes;
    return classes;
}

} // namespace

QString DeviceChoiceName(TrpDeviceChoice device) {
    switch (device) {
    case TrpDeviceChoice::Printer:
        return QStringLiteral("Printer");
    case TrpDeviceChoice::Screen:
        return QStringLiteral("Screen");
    case TrpDeviceChoice::TextFile:
        return QStringLiteral("TextFile");
    case TrpDeviceChoice::ArchiveFile:
        return QStringLiteral("ArchiveFile");
    }
    return QString();
}

void rpRegisterDeviceClass(const QString& deviceName, TrpDeviceFactory factory) {
    std::lock_guard lock(DeviceRegistryLock());
    if (!factory || rpGetDeviceClass(deviceName)) return;
    DeviceClasses().emplace_back(deviceName, std::move(factory));
}

void rpUnRegisterDeviceClass(const QString& deviceName) {
    std::lock_guard lock(DeviceRegistryLock());
    auto& classes = DeviceClasses();
    classes.erase(std::remove_if(classes.begin(), classes.end(),
                                 [&](const auto& entry) {
                                     return entry.first.compare(deviceName, Qt::CaseInsensitive) == 0;
                                 }),
                  classes.end());
}

QStringList rpGetDeviceClassList() {
    std::lock_guard lock(DeviceRegistryLock());
    QStringList names;
    for (const auto& entry : DeviceClasses()) names << entry.first;
    return names;
}

TrpDeviceFactory rpGetDeviceClass(const QString& deviceName) {
    std::lock_guard lock(DeviceRegistryLock());
    for (const auto& entry : DeviceClasses())
        if (entry.first.compare(deviceName, Qt::CaseInsensitive) == 0) return entry.second;
    return {};
}

namespace {

std::map<QString, TrpDeviceClassInfo>& DeviceClassInfos() {
    static std::map<QString, TrpDeviceClassInfo> infos; // by upper-case name
    return infos;
}

} // namespace

void rpSetDeviceClassInfo(const QString& deviceName, const TrpDeviceClassInfo& info) {
    std::lock_guard lock(DeviceRegistryLock());
    DeviceClassInfos()[deviceName.toUpper()] = info;
}

TrpDeviceClassInfo rpGetDeviceClassInfo(const QString& deviceName) {
    TrpDeviceClassInfo info;
    {
        std::lock_guard lock(DeviceRegistryLock());
        const auto it = DeviceClassInfos().find(deviceName.toUpper());
        if (it == DeviceClassInfos().end()) return TrpDeviceClassInfo();
        info = it->second;
    }
    if (info.DescriptionMessage > 0) {
        const QString text = GetEngineMessage(info.DescriptionMessage);
        if (!text.isEmpty()) info.Description = text;
    }
    return info;
}

QString TrpDeviceSubstitutions::SubstituteFont(const QString& fontName) {
    if (fontName == QLatin1String("Courier") || fontName == QLatin1String("MS Serif")) return QStringLiteral("Courier New");
    static const char* const rasterFaces[] = {"Fixedsys", "Modern", "MS Sans Serif", "Small Fonts", "System", "Terminal"};
    for (const char* face : rasterFaces)
        if (fontName == QLatin1String(face)) return QStringLiteral("Arial");
    return fontName;
}
