/*
 * Carries out what report bands have in common and what sets each concrete kind apart. A band
 * joins a report through SetReport, and LeaveReport takes it out again when it is destroyed. Its
 * components sit in FObjects in drawing order, while FSaves and FVariables list some of the same
 * components in orders of their own. Setters store lengths in thousandths of a millimetre, then
 * tell the designer and reset the report, and several only store the value while a stream is being
 * read. Generation, language and pipeline calls are passed on to the objects in list order.
 */
#include "Band.h"

#include "Component.h"
#include "CustomReport.h"
#include "EngineTexts.h"
#include "Group.h"
#include "ReportForms.h"
#include "UIServices.h"

#include <algorithm>

namespace {

// Pads the number with spaces to eight places, so that comparing ranks character by character
// gives numeric order: 9 sorts before 10 because a space comes before a digit. This holds for
// numbers from 0 to 99999999.
QString RankText(int number) {
    return QString::asprintf("%8d", number);
}

} // namespace

TrpBand::TrpBand(TrpOwner* owner) : TrpCacheable(owner) {}

// For the concrete kinds LeaveReport has already run in their own destructor. The second call
// finds FReport null and, at this stage of destruction, the base Group() that returns null, so it
// does nothing. The loop below ends only because each deleted object takes itself out of FObjects.
TrpBand::~TrpBand() {
    LeaveReport();
    // The objects go last to first; each leaves the band as it goes.
    while (!FObjects.empty())
        delete FObjects.back();
}

// The designer is told first, while FReport is still there to carry the message. Group() is
// virtual, so it finds the group only when called from a group band's own destructor. The cast
// holds because only TrpGroupBand returns a group.
void TrpBand::LeaveReport() {
    if (FReport) SendDesigner(dmBandDestroying, false);
    if (TrpGroup* group = Group()) group->BandGone(static_cast<TrpGroupBand*>(this));
    if (FReport) {
        TrpCustomReport* report = FReport;
        // Cleared before the report is called, so that a call back into this band already finds it
        // without a report.
        FReport = nullptr;
        report->RemoveBand(this);
    }
}

// ---- The report

TrpDataPipeline* TrpBand::GetDataPipeline() const {
    return FReport ? FReport->DataPipeline() : nullptr;
}

void TrpBand::SetReport(TrpCustomReport* report) {
    if (FReport == report) return;
    if (FReport) {
        TrpCustomReport* old = FReport;
        // With FReport already null, a nested SetReport(nullptr) from the old report returns at
        // the first test instead of removing the band twice.
        FReport = nullptr;
        old->RemoveBand(this);
    }
    if (!report) return;
    // Stored before AddBand for the same reason: a nested SetReport with this report returns at
    // once.
    FReport = report;
    report->AddBand(this);
    SetCaption(GetCaptionText());
    SetUnits(report->Units());
    if (report->DesignState() & dsDesigning) CreateDesignControl();
    // The flag is either set or cleared, since the band may bring the opposite setting from an
    // earlier report.
    if (report->DesignState() & dsDisplayData)
        AddDesignState(dsDisplayData);
    else
        RemoveDesignState(dsDisplayData);
    report->SetModified(true);
}

int TrpBand::Index() const {
    return FReport ? FReport->IndexOfBand(this) : -1;
}

bool TrpBand::IsPrinting() const {
    return FReport && FReport->IsPrinting();
}

void TrpBand::ResetReport() {
    if (FReport) FReport->Reset();
}

bool TrpBand::IsNextUncachedPage() const {
    return !FReport || FReport->IsNextUncachedPage();
}

const TrpCustomPrinter* TrpBand::GetPrinter() const {
    // Printer pixels need the report's printer; every other unit converts without one.
    if (!FReport || FUnits != utPrinterPixels) return nullptr;
    return FReport->GetPrinter();
}

TrpDesigner* TrpBand::GetDesigner() const {
    return FReport ? FReport->ReportDesigner() : nullptr;
}

// Names the band itself as the subject. Messages about the removal or drawing order of an object
// go straight to the report, so that they can name the component.
void TrpBand::SendDesigner(int message, bool posted) {
    if (!FReport) return;
    if (posted)
        FReport->PostDesignerMessage(message, this);
    else
        FReport->SendDesignerMessage(message, this);
}

// ---- Objects

int TrpBand::FindObjectByName(const QString& name) const {
    for (size_t i = 0; i < FObjects.size(); ++i)
        if (FObjects[i]->Name() == name) return int(i);
    return -1;
}

int TrpBand::IndexOfObject(const TrpComponent* component) const {
    const auto it = std::find(FObjects.begin(), FObjects.end(), component);
    return it == FObjects.end() ? -1 : int(it - FObjects.begin());
}

void TrpBand::AddObject(TrpComponent* component) {
    // Null and repeated additions are ignored, so an object stands in the list once and is freed
    // once.
    if (!component || IndexOfObject(component) >= 0) return;
    FObjects.push_back(component);
    if (component->Owner() != Owner()) component->SetOwnerComponent(Owner());
    if (component->IsSavedText()) FSaves.push_back(component);
    if (component->IsVariable()) FVariables.push_back(component);
    // Loading ends here: the print height and the user name stay as the stream gives them, and
    // neither the report nor the designer is told.
    if (IsReading()) return;
    // A stretching object makes a static band dynamic, which also lifts the page height limit in
    // SetmmHeight.
    if (component->IsStretching() && FPrintHeight == phStatic) SetPrintHeight(phDynamic);
    if (component->UserName().isEmpty()) component->SetUserName(component->MakeUniqueUserName(component));
    ResetReport();
    SendDesigner(dmObjectAdded, false);
}

// Only takes the object out and does not free it. All three lists have to drop it, or a component
// freed afterwards would still be reachable through Saves or Variables.
void TrpBand::RemoveObject(TrpComponent* component) {
    if (!EraseFromList(FObjects, component)) return;
    EraseFromList(FSaves, component);
    EraseFromList(FVariables, component);
    ResetReport();
    if (FReport) FReport->SendDesignerMessage(dmObjectRemoved, component);
}

void TrpBand::MoveObject(int from, int to) {
    if (from < 0 || from >= ObjectCount()) return;
    // The target is the final index and is clamped, while a bad source index is ignored. With 4
    // objects, moving 1 to 9 makes the target 3; after the erase 3 objects remain, so inserting at
    // 3 appends.
    to = std::clamp(to, 0, ObjectCount() - 1);
    TrpComponent* moved = FObjects[size_t(from)];
    FObjects.erase(FObjects.begin() + from);
    FObjects.insert(FObjects.begin() + to, moved);
    if (FReport && (DesignState() & dsDesigning) && !IsPrinting())
        FReport->PostDesignerMessage(dmZOrderChanged, moved);
}

// The front is the end of the list. A component that is not in this band is ignored.
void TrpBand::BringObjectToFront(TrpComponent* component) {
    if (!EraseFromList(FObjects, component)) return;
    FObjects.push_back(component);
    if (FReport) FReport->SendDesignerMessage(dmZOrderChanged, component);
    ResetReport();
}

void TrpBand::SendObjectToBack(TrpComponent* component) {
    if (!EraseFromList(FObjects, component)) return;
    FObjects.insert(FObjects.begin(), component);
    if (FReport) FReport->SendDesignerMessage(dmZOrderChanged, component);
    ResetReport();
}

void TrpBand::MoveVariable(int from, int to) {
    // Unlike MoveObject, a target out of range cancels the move and is not clamped. The drawing
    // order in FObjects is not affected.
    if (from < 0 || from >= VariableCount() || to < 0 || to >= VariableCount()) return;
    TrpComponent* moved = FVariables[size_t(from)];
    FVariables.erase(FVariables.begin() + from);
    FVariables.insert(FVariables.begin() + to, moved);
}

// ---- Geometry

bool TrpBand::SetmmHeight(int value) {
    // Message boxes appear only while designing. Otherwise a refusal is silent and shows only in
    // the result.
    const bool designing = (DesignState() & dsDesigning) && !IsPrinting();
    if (value <= 0 && !FObjects.empty() && FReport) {
        if (designing)
            UIServices().MessageBox(TMsgKind::Warning, QString(), GetEngineMessage(txBandHeightWithObjects),
                                    TMsgButtons::Ok);
        return false;
    }
    // Only a changed height of a static band is measured against the page. A printable height of 0
    // or less counts as no limit.
    if (FReport && value != FmmHeight && FPrintHeight == phStatic) {
        const int printable = FReport->GetPrintableHeight();
        if (printable > 0 && value > printable) {
            if (designing)
                UIServices().MessageBox(TMsgKind::Warning, QString(), GetEngineMessage(txBandHeightAbovePage),
                                        TMsgButtons::Ok);
            return false;
        }
    }
    // A negative value gets this far only for a band that is empty or has no report, and becomes
    // 0.
    FmmHeight = std::max(value, 0);
    // Objects that would stick out below move up: to the bottom, or to the top when taller.
    for (TrpComponent* object : FObjects) {
        if (object->mmTop() + object->mmHeight() <= FmmHeight) continue;
        // With a new height of 10000, an object at top 8000 and 5000 high would end at 13000, so
        // it gets top 5000. One that is 12000 high gets top 0 and still reaches past the edge.
        const int top = object->mmHeight() > FmmHeight ? 0 : FmmHeight - object->mmHeight();
        object->SetmmTop(top);
    }
    // Runs after the new height is stored, because objects that follow the parent's height are
    // refitted here too.
    RefreshDesignWidth();
    SendDesigner(dmBandHeightChanged, false);
    ResetReport();
    return true;
}

float TrpBand::Height() const {
    return MMThousandthsToUnits(FmmHeight, FUnits, 1, GetPrinter());
}

bool TrpBand::SetHeight(double value) {
    // Older streams hold screen pixels, converted after loading.
    if (IsReading()) {
        // The field holds the raw number for now, and Convert turns it into thousandths for old
        // versions. The checks in SetmmHeight are bypassed because they compare thousandths.
        FmmHeight = int(value);
        return true;
    }
    return SetmmHeight(UnitsToMMThousandths(FUnits, 1, GetPrinter(), value));
}

float TrpBand::BottomOffset() const {
    return MMThousandthsToUnits(FmmBottomOffset, FUnits, 1, GetPrinter());
}

void TrpBand::SetBottomOffset(double value) {
    FmmBottomOffset = UnitsToMMThousandths(FUnits, 1, GetPrinter(), value);
    Changed();
    ResetReport();
}

float TrpBand::PrintPosition() const {
    return MMThousandthsToUnits(FmmPrintPosition, FUnits, 1, GetPrinter());
}

void TrpBand::SetPrintPosition(double value) {
    FmmPrintPosition = UnitsToMMThousandths(FUnits, 1, GetPrinter(), value);
    Changed();
    ResetReport();
}

int TrpBand::GetWidth() const {
    if (!FReport) return 0;
    // With a single column even a column band takes the full printable width.
    if (FReport->Columns() > 1 && IsColumnBand()) return FReport->mmColumnWidth();
    return FReport->GetPrintableWidth();
}

int TrpBand::spHeight() const {
    return int(MMThousandthsToUnits(FmmHeight, utScreenPixels, 1, nullptr));
}

void TrpBand::SetUnits(TrpUnitType units) {
    // Stored lengths stay in thousandths of a millimetre, so a change of units needs no conversion
    // here.
    FUnits = units;
    for (TrpComponent* object : FObjects)
        object->SetUnits(units);
}

// ---- Settings

void TrpBand::SetCaption(const QString& caption) {
    FCaption = caption;
}

void TrpBand::SetVisible(bool value) {
    FVisible = value;
    // SetSave, SetPrintHeight and SetPrintCount follow the same pattern: while reading, the value
    // is only stored; afterwards the designer is told and the report reset.
    if (IsReading()) return;
    Changed();
    ResetReport();
}

void TrpBand::SetSave(bool value) {
    FSave = value;
    if (IsReading()) return;
    Changed();
    ResetReport();
}

void TrpBand::SetPrintHeight(TrpPrintHeightType value) {
    // Setting the same value again must not reset the report.
    if (value == FPrintHeight) return;
    FPrintHeight = value;
    if (IsReading()) return;
    Changed();
    ResetReport();
}

void TrpBand::SetPrintCount(int count) {
    FPrintCount = count;
    // For a detail band a count of 3 gives ptCount, and a count of 0 goes back to ptWhileAllowed,
    // the default of its kind.
    FPrintTimes = count != 0 ? ptCount : GetDefaultPrintTimes();
    // Keeps InitGeneration from overwriting this choice with the default.
    FPrintTimesSet = true;
    if (IsReading()) return;
    Changed();
    ResetReport();
}

// ---- Broadcasts

void TrpBand::InitGeneration() {
    // The field starts as ptOnce in each band, so a detail band gets its ptWhileAllowed here
    // unless SetPrintCount has already decided.
    if (!FPrintTimesSet) FPrintTimes = GetDefaultPrintTimes();
    for (TrpComponent* object : FObjects)
        object->Init();
}

void TrpBand::StartGeneration() {
    for (TrpComponent* object : FObjects)
        object->ReportStarting();
}

void TrpBand::EndGeneration() {
    for (TrpComponent* object : FObjects)
        object->ReportEnded();
}

void TrpBand::ResetLookAheads() {
    for (TrpComponent* object : FObjects)
        object->ResetValue();
}

void TrpBand::ResetRepeatedValues() {
    for (TrpComponent* object : FObjects)
        object->Reset();
}

void TrpBand::LanguageChanged() {
    // The caption is stored text and does not follow the language by itself, so it is built anew.
    SetCaption(GetCaptionText());
    for (TrpComponent* object : FObjects)
        object->LanguageChanged();
}

void TrpBand::ReplaceDataPipeline(TrpDataPipeline* pipeline, const QString& userName) {
    for (TrpComponent* object : FObjects)
        object->ReplaceDataPipeline(pipeline, userName);
}

void TrpBand::ResolveDataPipelines(const std::vector<TrpDataPipeline*>& pipelines) {
    for (TrpComponent* object : FObjects)
        object->ResolveDataPipelineName(pipelines);
}

void TrpBand::ChangeDataFieldName(TrpDataPipeline* pipeline, const QString& oldName, const QString& newName) {
    for (TrpComponent* object : FObjects)
        object->FollowFieldRename(pipeline, oldName, newName);
}

void TrpBand::RefreshDesignWidth() {
    FitObjectsToParent();
}

void TrpBand::FitObjectsToParent() {
    for (TrpComponent* object : FObjects)
        if (object->ParentWidth() || object->ParentHeight()) object->FitToParent();
}

void TrpBand::Convert(int version) {
    // Up to version 2096 the field still holds screen pixels: 50 pixels at 96 per inch become
    // 13229. This has to run once only, and before the bottom offset below is worked out from the
    // height.
    if (version <= 2096 && FReport) FmmHeight = UnitsToMMThousandths(utScreenPixels, 1, nullptr, FmmHeight);
    // The objects convert first, because their tops and heights are read just below.
    for (TrpComponent* object : FObjects)
        object->ConvertLegacyValues(version);
    if (version < 3000 && FReport && FPrintHeight == phDynamic) {
        int lowest = 0;
        for (const TrpComponent* object : FObjects)
            lowest = std::max(lowest, object->mmTop() + object->mmHeight());
        // A height of 13229 with the lowest object edge at 10000 gives an offset of 3229. Without
        // a positive edge the stored offset is kept.
        if (lowest > 0) FmmBottomOffset = FmmHeight - lowest;
    }
}

void TrpBand::ConvertCalcObjects() {
    // Walk a copy: each replacement changes the list.
    const std::vector<TrpComponent*> objects = FObjects;
    for (TrpComponent* old : objects) {
        std::unique_ptr<TrpComponent> replacement = old->CreateReplacement(Owner());
        // No replacement means that the object stays as it is.
        if (!replacement) continue;
        TrpComponent* added = replacement.release();
        added->SetUnits(FUnits);
        added->SetBounds(old->mmLeft(), old->mmTop(), old->mmWidth(), old->mmHeight());
        added->SetVisible(old->Visible());
        added->SetBand(this);
        const QString name = old->Name();
        const QString userName = old->UserName();
        // The old place is read before the delete. With A, B, C and B replaced by N, the list is
        // A, B, C, N and the place is 1; after the delete it is A, C, N, and moving 2 to 1 gives
        // A, N, C.
        const int at = IndexOfObject(old);
        delete old;
        MoveObject(IndexOfObject(added), at);
        // The names are handed over only once the old object is gone, so the two never bear the
        // same name at the same time.
        added->SetName(name);
        added->SetUserName(userName);
    }
}

// ---- Design

void TrpBand::CreateDesignControl() {
    if (!FReport || !FReport->ReportDesigner()) return;
    // The flag goes on before the message, so the band and its objects already count as designing
    // when the designer is asked for the control.
    if (!(DesignState() & dsDesigning)) AddDesignState(dsDesigning);
    SendDesigner(dmCreateBandControl, false);
}

void TrpBand::ShowCalcOrderDialog() {
    std::unique_ptr<TrpCustomCalcOrderDialog> dialog =
        CreateReportForm<TrpCustomCalcOrderDialog>(TrpFormKind::CalcOrderDialog);
    if (!dialog) return;
    if (FReport) dialog->SetLanguage(FReport->LanguageIndex);
    dialog->Report = FReport;
    dialog->Band = this;
    dialog->ShowModal();
}

void TrpBand::ShowPositionDialog() {
    std::unique_ptr<TrpCustomBandPositionDialog> dialog =
        CreateReportForm<TrpCustomBandPositionDialog>(TrpFormKind::BandPositionDialog);
    if (!dialog) return;
    if (FReport) dialog->SetLanguage(FReport->LanguageIndex);
    dialog->Report = FReport;
    dialog->Band = this;
    dialog->Units = FUnits;
    dialog->Height = Height();
    dialog->BottomOffset = BottomOffset();
    dialog->PrintPosition = PrintPosition();
    dialog->PrintCount = FPrintCount;
    // Values come back only through this handler. It captures the band, which therefore has to
    // outlive the modal call.
    dialog->OnApply = [this](TrpCustomBandPositionDialog& values) {
        ApplyPositionDialog(values.Height, values.BottomOffset, values.PrintPosition, values.PrintCount);
    };
    dialog->ShowModal();
}

void TrpBand::ApplyPositionDialog(double height, double bottomOffset, double printPosition, int printCount) {
    // A refused height leaves the old one in place, and the other three values are still applied.
    SetHeight(height);
    SetBottomOffset(bottomOffset);
    SetPrintPosition(printPosition);
    SetPrintCount(printCount);
}

// ---- Events

void TrpBand::DoAfterGenerate() {
    // The band's own handler runs before the event is sent on, and the other three Do methods keep
    // the same order.
    if (AfterGenerate) AfterGenerate(this);
    SendEventNotify(this, evBandAfterGenerate, nullptr);
}

void TrpBand::DoAfterPrint() {
    if (AfterPrint) AfterPrint(this);
    SendEventNotify(this, evBandAfterPrint, nullptr);
}

void TrpBand::DoBeforeGenerate() {
    if (BeforeGenerate) BeforeGenerate(this);
    SendEventNotify(this, evBandBeforeGenerate, nullptr);
}

void TrpBand::DoBeforePrint() {
    if (BeforePrint) BeforePrint(this);
    SendEventNotify(this, evBandBeforePrint, nullptr);
}

// ---- Communicator

TrpCommunicator* TrpBand::GetCommunicatorParent() const {
    return FReport;
}

void TrpBand::Changed() {
    // Setters may run during generation, so nothing is sent while the report prints.
    if (FReport && !FReport->IsPrinting() && (DesignState() & dsDesigning))
        SendDesigner(dmBandChanged, false);
}

void TrpBand::SetOwnerComponent(TrpOwner* owner) {
    TrpCacheable::SetOwnerComponent(owner);
    // Objects share the owner of their band, a rule that AddObject applies to newcomers as well.
    for (TrpComponent* object : FObjects)
        object->SetOwnerComponent(owner);
}

void TrpBand::AddDesignState(uint16_t flags) {
    TrpCacheable::AddDesignState(flags);
    for (TrpComponent* object : FObjects)
        object->AddDesignState(flags);
}

void TrpBand::RemoveDesignState(uint16_t flags) {
    // The reverse of AddDesignState: the objects lose the flags before the band does.
    for (TrpComponent* object : FObjects)
        object->RemoveDesignState(flags);
    TrpCacheable::RemoveDesignState(flags);
}

// ---- Basic bands

QString TrpBasicBand::GetCaptionText() const {
    return GetEngineMessage(CaptionIndex());
}

// Writes the constructor, destructor and Rank of a plain band. Each destructor calls LeaveReport
// itself, because once ~TrpBand runs, Rank, BandType and the other pure virtual methods can no
// longer be answered.
#define ONDA_BASIC_BAND_BODY(Class, RankNo, CaptionNo, Name)                                                 \
    Class::Class(TrpOwner* owner) : TrpBasicBand(owner) {                                                    \
        SetCaptionIndex(CaptionNo);                                                                          \
        SetUserName(QStringLiteral(Name));                                                                   \
    }                                                                                                        \
    Class::~Class() {                                                                                        \
        LeaveReport();                                                                                       \
    }                                                                                                        \
    QString Class::Rank() const {                                                                            \
        return RankText(RankNo);                                                                             \
    }

// The second argument sets the place in the report: title 1, header 2, column header 3, detail 5,
// column footer 7, footer 8, summary 9. The gaps at 4 and 6 belong to the group header and group
// footer bands.
ONDA_BASIC_BAND_BODY(TrpTitleBand, 1, 195, "Title")
ONDA_BASIC_BAND_BODY(TrpHeaderBand, 2, 193, "Header")
ONDA_BASIC_BAND_BODY(TrpColumnHeaderBand, 3, 188, "ColumnHeader")
ONDA_BASIC_BAND_BODY(TrpColumnFooterBand, 7, 187, "ColumnFooter")
ONDA_BASIC_BAND_BODY(TrpFooterBand, 8, 190, "Footer")
ONDA_BASIC_BAND_BODY(TrpSummaryBand, 9, 194, "Summary")
ONDA_BASIC_BAND_BODY(TrpDetailBand, 5, 189, "Detail")
#undef ONDA_BASIC_BAND_BODY

TrpDataPipeline* TrpDetailBand::GetDataPipeline() const {
    return FDataPipeline ? FDataPipeline : TrpBasicBand::GetDataPipeline();
}

void TrpDetailBand::SetDataPipeline(TrpDataPipeline* pipeline) {
    if (pipeline == FDataPipeline) return;
    // The registration has to follow the pointer: the old pipeline is dropped before the change
    // and the new one added after it, so Notify hears when the current pipeline is freed.
    if (FDataPipeline) RemoveNotifyTarget(FDataPipeline);
    FDataPipeline = pipeline;
    if (pipeline) AddNotifyTarget(pipeline);
    // The band notifies itself as if the pipeline had reported new data. The sender is null when
    // the pipeline was cleared.
    Notify(pipeline, opDataChange);
    ResetReport();
}

void TrpDetailBand::Notify(TrpCommunicator* sender, int operation) {
    TrpBasicBand::Notify(sender, operation);
    if (operation == opFreeing && sender && sender == FDataPipeline) {
        // Forgets the pipeline before it is gone, after which GetDataPipeline falls back to the
        // report's.
        FDataPipeline = nullptr;
        ResetReport();
    }
}

TrpPageStyle::TrpPageStyle(TrpOwner* owner) : TrpBasicBand(owner) {
    SetCaptionIndex(691);
    SetUserName(QStringLiteral("PageStyle"));
}

TrpPageStyle::~TrpPageStyle() {
    LeaveReport();
}

QString TrpPageStyle::Rank() const {
    // While printing, rank 0 puts the page style ahead of the title's 1; otherwise 10 puts it
    // behind the summary's 9. An order sorted in one state does not hold in the other.
    return RankText(Report() && Report()->IsPrinting() ? 0 : 10);
}

// ---- Group bands

int TrpGroupBand::GroupIndex() const {
    // No group and a negative index both give 0, which keeps the number usable in the rank text.
    return FGroup ? std::max(FGroup->IndexOfGroup(), 0) : 0;
}

TrpCommunicator* TrpGroupBand::GetCommunicatorParent() const {
    if (Report()) return Report();
    return FGroup;
}

QString TrpGroupBand::GetCaptionText() const {
    QString text = GetEngineMessage(CaptionIndex());
    if (!FGroup) return text;
    text += QStringLiteral(" [%1]: ").arg(GroupIndex());
    return text + FGroup->BreakName();
}

TrpGroupHeaderBand::TrpGroupHeaderBand(TrpOwner* owner) : TrpGroupBand(owner) {
    SetCaptionIndex(192);
    SetUserName(QStringLiteral("GroupHeader"));
}

TrpGroupHeaderBand::~TrpGroupHeaderBand() {
    LeaveReport();
}

QString TrpGroupHeaderBand::Rank() const {
    // The first eight characters place all group headers between column header and detail, and the
    // next eight put the lower group index first.
    return RankText(4) + RankText(GroupIndex());
}

uint16_t TrpGroupHeaderBand::GetPrintOnConditions() const {
    uint16_t conditions = bkGroupHeader;
    // Conditions are bits added together, so one header can print at the group start and again at
    // the top of a page or column.
    if (FGroup && FGroup->ReprintOnSubsequentPage()) conditions |= bkPageHeader;
    if (FGroup && Report() && Report()->Columns() > 1 && FGroup->ReprintOnSubsequentColumn())
        conditions |= bkColumnHeader;
    return conditions;
}

TrpGroupFooterBand::TrpGroupFooterBand(TrpOwner* owner) : TrpGroupBand(owner) {
    SetCaptionIndex(191);
    SetUserName(QStringLiteral("GroupFooter"));
}

TrpGroupFooterBand::~TrpGroupFooterBand() {
    LeaveReport();
}

QString TrpGroupFooterBand::Rank() const {
    // Footers run opposite to headers: group 0 gives 99999998 and group 1 gives 99999997, so the
    // footer of group 1 comes first and the groups close in reverse order. The number still fits
    // the eight places of RankText.
    return RankText(6) + RankText(99999998 - GroupIndex());
}

// Takes a plain int, so a stored value outside the enum can be passed and gives null, which the
// caller has to check. The new band has no report yet and belongs to the caller, who must release
// the pointer when SetReport hands the band over.
std::unique_ptr<TrpBand> CreateBandOfType(int kind, TrpOwner* owner) {
    switch (kind) {
    case btHeader:
        return std::make_unique<TrpHeaderBand>(owner);
    case btTitle:
        return std::make_unique<TrpTitleBand>(owner);
    case btColumnHeader:
        return std::make_unique<TrpColumnHeaderBand>(owner);
    case btGroupHeader:
        return std::make_unique<TrpGroupHeaderBand>(owner);
    case btDetail:
        return std::make_unique<TrpDetailBand>(owner);
    case btGroupFooter:
        return std::make_unique<TrpGroupFooterBand>(owner);
    case btColumnFooter:
        return std::make_unique<TrpColumnFooterBand>(owner);
    case btSummary:
        return std::make_unique<TrpSummaryBand>(owner);
    case btFooter:
        return std::make_unique<TrpFooterBand>(owner);
    case btPageStyle:
        return std::make_unique<TrpPageStyle>(owner);
    default:
        return nullptr;
    }
}
