#include "Publisher.h"

#include "DrawCommand.h"
#include "EngineTexts.h"

#include <algorithm>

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
        PublishPage(*it->second);
        return true;
    };
    switch (FPageRequest.PageSetting) {
    case psAll: {
        const auto first = FPageCache.find(1);
        if (!FReportCompleted || first == FPageCache.end() ||
            int(FPageCache.size()) != first->second->AbsolutePageCount)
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
    auto copy = std::make_unique<TrpPage>();
    copy->Assign(page);
    copy->Calculation = false;
    FPageCache[page.AbsolutePageNo] = std::move(copy);
    if (FPageCache.size() < 2) return;
    // Earlier pages learn the count the engine knows now.
    for (auto& [number, cached] : FPageCache) {
        bool changed = false;
        if (cached->AbsolutePageCount < page.AbsolutePageCount) {
            cached->AbsolutePageCount = page.AbsolutePageCount;
            changed = true;
        }
        if (cached->ControlGroupBreakNo == page.ControlGroupBreakNo && cached->PageCount < page.PageCount) {
            cached->PageCount = page.PageCount;
            changed = true;
        }
        if (changed && cached->HasUpdateables()) cached->UpdateDrawCommands(nullptr);
    }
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
    FPageCache.clear();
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
    return std::next(FPageCache.begin(), index)->second.get();
}

// ---- Device classes

namespace {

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
    if (!factory || rpGetDeviceClass(deviceName)) return;
    DeviceClasses().emplace_back(deviceName, std::move(factory));
}

void rpUnRegisterDeviceClass(const QString& deviceName) {
    auto& classes = DeviceClasses();
    classes.erase(std::remove_if(classes.begin(), classes.end(),
                                 [&](const auto& entry) {
                                     return entry.first.compare(deviceName, Qt::CaseInsensitive) == 0;
                                 }),
                  classes.end());
}

QStringList rpGetDeviceClassList() {
    QStringList names;
    for (const auto& entry : DeviceClasses()) names << entry.first;
    return names;
}

TrpDeviceFactory rpGetDeviceClass(const QString& deviceName) {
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
    DeviceClassInfos()[deviceName.toUpper()] = info;
}

TrpDeviceClassInfo rpGetDeviceClassInfo(const QString& deviceName) {
    const auto it = DeviceClassInfos().find(deviceName.toUpper());
    if (it == DeviceClassInfos().end()) return TrpDeviceClassInfo();
    TrpDeviceClassInfo info = it->second;
    if (info.DescriptionMessage > 0) info.Description = GetEngineMessage(info.DescriptionMessage);
    return info;
}

QString TrpDeviceSubstitutions::SubstituteFont(const QString& fontName) {
    if (fontName == QLatin1String("Courier") || fontName == QLatin1String("MS Serif")) return QStringLiteral("Courier New");
    static const char* const rasterFaces[] = {"Fixedsys", "Modern", "MS Sans Serif", "Small Fonts", "System", "Terminal"};
    for (const char* face : rasterFaces)
        if (fontName == QLatin1String(face)) return QStringLiteral("Arial");
    return fontName;
}
