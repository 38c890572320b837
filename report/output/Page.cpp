/*
 * Keeps a page's draw commands as children and files some of them in side lists as they come and
 * go; the overridden AddChild, InsertChild and RemoveChild do the filing, so every path through
 * TrpRelative keeps the lists in step. A moment at first records just the page's values and a
 * command count, which holds as long as that many leading commands stay untouched. SecureMoments
 * therefore has to run before a counted command leaves or moves. The page requests at the end
 * decide from a page's numbering and flags whether a device wants it.
 */
#include "Page.h"

#include "DrawCommand.h"
#include "EngineTexts.h"
#include "Publisher.h"
#include "ReportErrors.h"

#include <algorithm>

// ---- TrpPage

TrpPage::TrpPage(TrpOwner* owner) : TrpRelative(owner), FPrinterSetup(std::make_unique<TrpPrinterSetup>(nullptr)) {}

TrpPage::~TrpPage() {
    // Must come before FreeChildren: a moment can outlive the page, and its commands would be gone
    // with the page otherwise.
    SecureMoments(0, true);
    // The commands go while the lists they are filed in still exist.
    FreeChildren();
}

// The values are copied into the set-up object the page already has, so references handed out by
// PrinterSetup() stay valid.
void TrpPage::SetPrinterSetup(const TrpPrinterSetup* value) {
    if (value) FPrinterSetup->Assign(*value);
}

void TrpPage::Assign(const TrpPage& source) {
    // Without this test FreeChildren would destroy the very commands that are to be copied.
    if (&source == this) return;
    AssignValues(source);
    SecureMoments(0, true);
    FreeChildren();
    source.CopyCommands(*this, source.GetDrawCommandCount());
}

void TrpPage::AssignValues(const TrpPage& source) {
    if (&source == this) return;
    AbsolutePageNo = source.AbsolutePageNo;
    AbsolutePageCount = source.AbsolutePageCount;
    Calculation = source.Calculation;
    Color = source.Color;
    ControlGroupBreakNo = source.ControlGroupBreakNo;
    DocumentName = source.DocumentName;
    Final = source.Final;
    FirstPage = source.FirstPage;
    LanguageIndex = source.LanguageIndex;
    LastPage = source.LastPage;
    PageNo = source.PageNo;
    PageCount = source.PageCount;
    PassSetting = source.PassSetting;
    PrintDateTime = source.PrintDateTime;
    Producer = source.Producer;
    FPrinterSetup->Assign(*source.FPrinterSetup);
}

// The page keeps just a weak reference, so a moment ends when its last holder drops it and then
// costs no copying. Expired entries are swept out here, which keeps the list from growing with
// each moment taken.
std::shared_ptr<TrpPage::TMoment> TrpPage::TakeMoment() {
    auto moment = std::make_shared<TMoment>();
    moment->Values.AssignValues(*this);
    moment->FPage = this;
    moment->FCount = ChildCount();
    FMoments.erase(std::remove_if(FMoments.begin(), FMoments.end(),
                                  [](const std::weak_ptr<TMoment>& kept) { return kept.expired(); }),
                   FMoments.end());
    FMoments.push_back(moment);
    return moment;
}

void TrpPage::RestoreMoment(const TMoment& moment) {
    // A copied moment no longer matches the page's leading commands, so the page is rebuilt from
    // the moment's own copies.
    if (moment.FCopied || moment.FPage != this || ChildCount() < moment.FCount) {
        Assign(moment.Values);
        return;
    }
    AssignValues(moment.Values);
    // Commands go from the end, so the first FCount stay in place. With 7 commands, restoring a
    // moment of 3 removes positions 6 to 3; a later moment of 5 copies its five when position 4 is
    // about to go.
    while (ChildCount() > moment.FCount) {
        // Taken off whole first: a later moment that holds it copies it as it leaves.
        std::unique_ptr<TrpDrawCommand> added(GetDrawCommand(ChildCount() - 1));
        RemoveDrawCommand(added.get());
    }
}

void TrpPage::SecureMoments(int index, bool leaving) {
    // Leaving, the page's own commands go anyway: the moment that holds the most takes them over
    // instead of copies.
    std::shared_ptr<TMoment> heir;
    for (const std::weak_ptr<TMoment>& kept : FMoments) {
        std::shared_ptr<TMoment> moment = kept.lock();
        // A moment whose count is at or below index holds nothing that changes. With index 3, a
        // moment of 3 commands is passed over and one of 4 is copied.
        if (!moment || moment->FCopied || moment->FPage != this || moment->FCount <= index) continue;
        moment->FCopied = true;
        // After the swap, moment is the former heir, or null for the first one, and gets copies on
        // the next line. With counts 3 and then 5, the moment of 3 is heir until the moment of 5
        // replaces it, and then copies its three commands.
        if (leaving && (!heir || moment->FCount > heir->FCount)) std::swap(heir, moment);
        if (moment) CopyCommands(moment->Values, std::min(moment->FCount, ChildCount()));
    }
    if (!heir) return;
    // Taken off from the last, then filed in their order. Every moment is secured by now: taking
    // them off copies nothing more.
    const int count = std::min(heir->FCount, ChildCount());
    std::vector<std::unique_ptr<TrpDrawCommand>> taken(size_t(std::max(count, 0)));
    // Going backwards leaves the positions still to be visited unchanged.
    for (int i = count - 1; i >= 0; --i) {
        TrpDrawCommand* command = GetDrawCommand(i);
        RemoveDrawCommand(command);
        taken[size_t(i)].reset(command);
    }
    for (std::unique_ptr<TrpDrawCommand>& command : taken)
        heir->Values.AddDrawCommand(command.release()); // the moment's page owns it
}

void TrpPage::CopyCommands(TrpPage& target, int count) const {
    for (int i = 0; i < count; ++i) {
        // The copy is held by the unique_ptr until SetPage has put it on the target, so an
        // exception before that frees it.
        std::unique_ptr<TrpDrawCommand> copy = GetDrawCommand(i)->Clone();
        copy->SetPage(&target);
        copy.release(); // the target owns it
    }
}

void TrpPage::Clear() {
    SecureMoments(0, true);
    FreeChildren();
    AbsolutePageNo = AbsolutePageCount = ControlGroupBreakNo = LanguageIndex = PageNo = PageCount = 0;
    Calculation = Final = LastPage = false;
    DocumentName.clear();
}

QString TrpPage::GetPageNoDesc() const {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(GetEngineMessage(18))
        .arg(AbsolutePageNo)
        .arg(GetEngineMessage(16))
        .arg(AbsolutePageCount);
}

QString TrpPage::GetPageNoText() const {
    return GetEngineMessage(18) + u' ' + QString::number(AbsolutePageNo);
}

TrpDrawCommand* TrpPage::GetDrawCommand(int index) const {
    return static_cast<TrpDrawCommand*>(GetChild(index));
}

// The index counts within the clickable commands, not among all the page's commands.
TrpDrawCommand* TrpPage::GetClickable(int index) const {
    if (!FClickables || index < 0 || index >= int(FClickables->size())) return nullptr;
    return (*FClickables)[size_t(index)];
}

void TrpPage::AddDrawCommand(TrpDrawCommand* command) {
    if (!command || command->Parent() == this) return;
    // Tested before the command is moved, so on the exception it also stays with its former
    // parent.
    if (command->IsOutlineCommand() && GetOutlineDrawCommand())
        throw EOutlineError(
            QStringLiteral("TrpPage.AddDrawCommand: Cannot add more than one draw outline command per page."));
    command->TrpRelative::SetParent(this); // AddChild files it
}

void TrpPage::RemoveDrawCommand(TrpDrawCommand* command) {
    if (command && command->Parent() == this) command->TrpRelative::SetParent(nullptr);
}

void TrpPage::UpdateDrawCommands(TrpDevice* device) {
    if (!FUpdateables) return;
    const TList commands = *FUpdateables; // a redraw may not change the list under us
    // UpdateValue stands first in the condition, so values are recomputed even when no device is
    // given.
    for (TrpDrawCommand* command : commands)
        if (command->UpdateValue() && device) device->RedrawCommand(*command);
}

// The properties are read once, as the command is filed. One command can be in both lists and be
// the outline command too.
void TrpPage::Listed(TrpDrawCommand* command) {
    if (command->IsOutlineCommand()) FOutlineCommand = command;
    if (command->IsUpdateable()) {
        if (!FUpdateables) FUpdateables = std::make_unique<TList>();
        FUpdateables->push_back(command);
    }
    if (command->Clickable) {
        if (!FClickables) FClickables = std::make_unique<TList>();
        FClickables->push_back(command);
    }
}

void TrpPage::Unlist(std::unique_ptr<TList>& list, const TrpDrawCommand* command) {
    if (!list) return;
    list->erase(std::remove(list->begin(), list->end(), command), list->end());
    // An emptied list is dropped because HasUpdateables answers by whether the list exists.
    if (list->empty()) list.reset();
}

// Needs no SecureMoments: an appended command lies behind all those a moment counts.
void TrpPage::AddChild(TrpRelative* child) {
    TrpRelative::AddChild(child);
    Listed(static_cast<TrpDrawCommand*>(child));
}

void TrpPage::InsertChild(int index, TrpRelative* child) {
    // Done before the insertion, while the first FCount children are still the ones the moment
    // recorded.
    if (!FMoments.empty()) SecureMoments(index);
    TrpRelative::InsertChild(index, child);
    Listed(static_cast<TrpDrawCommand*>(child));
}

int TrpPage::RemoveChild(TrpRelative* child) {
    // The position has to be read while the child is still on the page.
    if (!FMoments.empty() && child && child->Parent() == this) SecureMoments(child->Position());
    const int index = TrpRelative::RemoveChild(child);
    const auto* command = static_cast<const TrpDrawCommand*>(child);
    Unlist(FClickables, command);
    Unlist(FUpdateables, command);
    if (command == FOutlineCommand) FOutlineCommand = nullptr;
    return index;
}

// ---- TrpPageRequest

bool TrpPageRequest::IsRequestedPage(const TrpPage& page) {
    bool requested = false;
    switch (PageSetting) {
    case psAll: requested = true; break;
    case psPageList: requested = PageList.contains(QString::number(page.AbsolutePageNo)); break;
    case psSinglePage:
        // The correction is stored, so IsLastRequestedPage sees it afterwards. If page 12 is
        // requested and the last page comes with a count of 9, PageRequested becomes 9 and that
        // page is taken.
        if (page.LastPage && page.AbsolutePageCount < PageRequested) PageRequested = page.AbsolutePageCount;
        else if (PageRequested < 1 && page.AbsolutePageNo == 1) PageRequested = 1;
        requested = page.AbsolutePageNo == PageRequested;
        break;
    case psFirstPage: requested = page.FirstPage; break;
    case psLastPage: requested = page.LastPage; break;
    case psPageRange: requested = false; break;
    }
    // The filter can only narrow the result: a single-page request for page 3 combined with
    // prEvenPages yields nothing.
    if (PageRange == prOddPages) requested = requested && page.AbsolutePageNo % 2 != 0;
    if (PageRange == prEvenPages) requested = requested && page.AbsolutePageNo % 2 == 0;
    return requested;
}

bool TrpPageRequest::IsLastRequestedPage(const TrpPage& page) const {
    switch (PageSetting) {
    case psAll:
    case psLastPage: return page.LastPage;
    case psPageList: {
        long long highest = 0;
        for (const QString& line : PageList) highest = std::max(highest, line.trimmed().toLongLong());
        return page.AbsolutePageNo >= highest;
    }
    // Relies on IsRequestedPage having been called for the page first, as that call brings
    // PageRequested into the report's range.
    case psSinglePage: return page.AbsolutePageNo == PageRequested;
    case psFirstPage: return page.FirstPage;
    case psPageRange: return false;
    }
    return false;
}

// Two different single pages become a list: 3 merged with 5 gives the list 3, 5, and a further 5
// adds nothing. Equal single pages leave the request as it is.
void TrpPageRequest::Merge(const TrpPageRequest& other) {
    if (other.PageSetting != psSinglePage && other.PageSetting != psFirstPage) {
        PageSetting = psAll;
        return;
    }
    const int n = other.PageRequested;
    if ((PageSetting == psSinglePage && PageRequested != n) || (PageSetting == psFirstPage && n != 1)) {
        PageList = QStringList{QString::number(PageSetting == psFirstPage ? 1 : PageRequested), QString::number(n)};
        PageSetting = psPageList;
    } else if (PageSetting == psPageList) {
        if (!PageList.contains(QString::number(n))) PageList << QString::number(n);
    }
}
