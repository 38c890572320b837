#include "Publisher.h"

#include "DrawCommand.h"
#include "EngineTexts.h"

#include <algorithm>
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

// A cached page. A preview keeps every page of a long report: as copies, each text of it weighed
// its whole object, most of it the machinery a text on the engine's page needs and a cached one
// does not. Its plain texts (of class TrpDrawText exactly) are kept as values here, with their
// places among the page's commands and their fonts in the publisher's table of fonts; the page's
// values and its other commands (pictures, shapes, rich texts, the outline, the texts whose
// value comes later) are copies in a page of their own, which the count of later pages updates
// as before. The whole page is made again from them when it is asked for.
struct TrpPublisher::TCachedPage {
    struct TText {
        int Position = 0; // among the page's commands
        int FontIndex = 0;
        int OnClickIndex = -1; // in Clicks
        TrpCommunicator* Band = nullptr;
        TrpCommunicator* TextComponent = nullptr;
        QString Text;
        int ExtraIndex = -1; // in Extras, for a text with an expansion key, wrapped lines or tab stops
        int DrawLeft = 0, DrawRight = 0, DrawTop = 0, DrawBottom = 0;
        int Left = 0, Top = 0, Width = 0, Height = 0;
        int Tag = 0;
        int Leading = 0;
        int MeasuredFontHeight = 0, MeasuredLineHeight = 0, MeasuredTextWidth = 0;
        int BandSaveNo = 0, ComponentSaveNo = 0, SaveLength = 0;
        TColor Color = clWhite;
        TrpDataType DataType = dtString;
        TrpTextAlignment TextAlignment = taLeftJustified;
        bool Clickable = false, AutoSize = false, ForceJustifyLastLine = false, IsMemo = false;
        bool Transparent = false, WordWrap = false, BandSave = false, ComponentSave = false;
    };

    // What few texts have, kept apart so that every other text takes less room.
    struct TTextExtra {
        QString ExpansionKey;
        QStringList WrappedText;
        QStringList TabStopPositions;
    };

    std::unique_ptr<TrpPage> Others = std::make_unique<TrpPage>();
    std::vector<TText> Texts;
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
    for (const TCachedPage::TText& value : cached.Texts) {
        auto text = std::make_unique<TrpDrawText>();
        text->Band = value.Band;
        text->Clickable = value.Clickable;
        text->DataType = value.DataType;
        text->DrawLeft = value.DrawLeft;
        text->DrawRight = value.DrawRight;
        text->DrawTop = value.DrawTop;
        text->DrawBottom = value.DrawBottom;
        text->Left = value.Left;
        text->Top = value.Top;
        text->Width = value.Width;
        text->Height = value.Height;
        if (value.OnClickIndex >= 0) text->OnClick = cached.Clicks[size_t(value.OnClickIndex)];
        text->Tag = value.Tag;
        text->SetTextAlignment(value.TextAlignment);
        text->AutoSize = value.AutoSize;
        text->Color = value.Color;
        text->ForceJustifyLastLine = value.ForceJustifyLastLine;
        text->IsMemo = value.IsMemo;
        text->Leading = value.Leading;
        text->Text = value.Text;
        text->Transparent = value.Transparent;
        text->WordWrap = value.WordWrap;
        text->MeasuredFontHeight = value.MeasuredFontHeight;
        text->MeasuredLineHeight = value.MeasuredLineHeight;
        text->MeasuredTextWidth = value.MeasuredTextWidth;
        text->Font = FCachedFonts[size_t(value.FontIndex)];
        if (value.ExtraIndex >= 0) {
            const TCachedPage::TTextExtra& extra = cached.Extras[size_t(value.ExtraIndex)];
            text->ExpansionKey = extra.ExpansionKey;
            text->TabStopPositions = extra.TabStopPositions;
            text->WrappedText = extra.WrappedText;
        }
        text->BandSave = value.BandSave;
        text->BandSaveNo = value.BandSaveNo;
        text->TextComponent = value.TextComponent;
        text->ComponentSave = value.ComponentSave;
        text->ComponentSaveNo = value.ComponentSaveNo;
        text->SaveLength = value.SaveLength;
        page->InsertChild(value.Position, text.release());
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
    for (int i = 0; i < page.GetDrawCommandCount(); ++i) {
        const TrpDrawCommand& command = *page.GetDrawCommand(i);
        if (!KeptAsValue(command)) {
            std::unique_ptr<TrpDrawCommand> copy = command.Clone();
            copy->SetPage(&others);
            copy.release(); // the page owns it
            continue;
        }
        const auto& source = static_cast<const TrpDrawText&>(command);
        TCachedPage::TText& value = cached->Texts.emplace_back();
        value.Position = i;
        value.FontIndex = FontIndexIn(FCachedFonts, source.Font);
        if (source.OnClick) {
            value.OnClickIndex = int(cached->Clicks.size());
            cached->Clicks.push_back(source.OnClick);
        }
        value.Band = source.Band;
        value.TextComponent = source.TextComponent;
        value.Text = source.Text;
        if (!source.ExpansionKey.isEmpty() || !source.WrappedText.isEmpty() || !source.TabStopPositions.isEmpty()) {
            value.ExtraIndex = int(cached->Extras.size());
            cached->Extras.push_back({source.ExpansionKey, source.WrappedText, source.TabStopPositions});
        }
        value.DrawLeft = source.DrawLeft;
        value.DrawRight = source.DrawRight;
        value.DrawTop = source.DrawTop;
        value.DrawBottom = source.DrawBottom;
        value.Left = source.Left;
        value.Top = source.Top;
        value.Width = source.Width;
        value.Height = source.Height;
        value.Tag = source.Tag;
        value.Leading = source.Leading;
        value.MeasuredFontHeight = source.MeasuredFontHeight;
        value.MeasuredLineHeight = source.MeasuredLineHeight;
        value.MeasuredTextWidth = source.MeasuredTextWidth;
        value.BandSaveNo = source.BandSaveNo;
        value.ComponentSaveNo = source.ComponentSaveNo;
        value.SaveLength = source.SaveLength;
        value.Color = source.Color;
        value.DataType = source.DataType;
        value.TextAlignment = source.TextAlignment();
        value.Clickable = source.Clickable;
        value.AutoSize = source.AutoSize;
        value.ForceJustifyLastLine = source.ForceJustifyLastLine;
        value.IsMemo = source.IsMemo;
        value.Transparent = source.Transparent;
        value.WordWrap = source.WordWrap;
        value.BandSave = source.BandSave;
        value.ComponentSave = source.ComponentSave;
    }
    cached->Texts.shrink_to_fit();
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
