// The navigation of a pipeline: range, state flags, events, and the skipping of master records
// without detail records.
#include "DataPipeline.h"

#include "ReportErrors.h"

#include <algorithm>
#include <cstdlib>

// Subscribers receive only the event numbers they accept, so without this line a pipeline
// subscribed to its master would never hear of the master's record moves, and
// MasterRecordPositionChanged would not be reached from EventNotify.
TrpDataPipeline::TrpDataPipeline(TrpOwner* owner) : TrpRelative(owner) {
    AcceptEvent(evRecordPositionChange);
}

TrpDataPipeline::~TrpDataPipeline() = default;

// The pipeline's own handler runs before the subscribers, so what it changes is already in place
// when they are told.
void TrpDataPipeline::Fire(const THandler& handler, int eventId) {
    if (handler) handler(*this);
    SendEventNotify(this, eventId, nullptr);
}

// Reads a key with the state flags cleared, so that a flag such as psNoRecords has no influence on
// the value. The flags are put back on both paths: a failed read must not leave the pipeline with
// state 0.
TrpVariant TrpDataPipeline::ReadKeyValue(TrpDataPipeline* pipeline, const QString& fieldName) {
    const unsigned saved = pipeline->FState;
    pipeline->FState = 0;
    TrpVariant value;
    try {
        value = pipeline->GetFieldValue(fieldName);
    } catch (...) {
        pipeline->FState = saved;
        throw;
    }
    pipeline->FState = saved;
    return value;
}

// The base moves nothing and ignores the bookmark; it only announces the move, first as a bookmark
// event and then as a change of position.
void TrpDataPipeline::GotoBookmark(TrpBookmark) {
    Fire(OnGotoBookmark, evGotoBookmark);
    RecordPositionChanged();
}

double TrpDataPipeline::GetFieldAsDouble(const QString& fieldName) {
    return GetFieldValue(fieldName).AsDouble();
}

QString TrpDataPipeline::GetFieldAsString(const QString& fieldName) {
    return GetFieldValue(fieldName).AsString();
}

// The comparison regards case, and the result is -1 when no field has that name.
int TrpDataPipeline::PositionOfFieldName(const QString& name) const {
    QStringList names;
    GetFieldNames(names);
    return static_cast<int>(names.indexOf(name));
}

// ---- State ----

void TrpDataPipeline::UpdateState() {
    FState = 0;
    if (IsDestroying() || !GetActive()) return;
    const bool bof = AtBOF();
    const bool eof = AtEOF();
    if (bof && eof) FState = psNoRecords;
    else FState = (bof ? unsigned(psFirstRecord) : 0u) | (eof ? unsigned(psLastRecord) : 0u);
}

// Tells whether the traversal stands at its start, which is not always the start of the data: a
// range that begins at the last record starts where CheckEOF holds. With a bookmark list only the
// index counts, and a linked pipeline is measured against the range of its master's record.
bool TrpDataPipeline::AtBOF() {
    if (!FBookmarks.empty()) return FTraversalCount == 0;
    if (IsLinked()) {
        if (FLinkEnd) return true;
        switch (FRangeBegin) {
        case rbFirstRecord: return BeforeLinkRange();
        case rbLastRecord: return AfterLinkRange();
        case rbCurrentRecord: return !FDataTraversed;
        }
    }
    switch (FRangeBegin) {
    case rbFirstRecord: return CheckBOF();
    case rbLastRecord: return CheckEOF();
    case rbCurrentRecord: break;
    }
    // Once a record has been traversed, a range begun at the current record is no longer at its
    // start. The comparison below is needed only before that, when there is a start bookmark to
    // compare with.
    if (FDataTraversed || FRangeEnd == reCurrentRecord || CheckBOF() || !FHasStartBookmark) return !FDataTraversed;
    const TrpBookmark here = GetBookmark();
    const int comparison = CompareBookmarks(here, FStartBookmark);
    FreeBookmark(here);
    return FMoveBy <= 0 ? comparison >= 0 : comparison <= 0;
}

// Tells whether the traversal has run out. With RangeEndCount 3 the count is 0 on the first record
// and the third Next brings it to 3, which ends the range; running out of data in the direction of
// FMoveBy ends it sooner.
bool TrpDataPipeline::AtEOF() {
    bool result = false;
    if (!FBookmarks.empty()) {
        result = FTraversalCount >= static_cast<int>(FBookmarks.size());
    } else if (IsLinked()) {
        if (FLinkEnd) return true;
        switch (FRangeEnd) {
        case reFirstRecord: return BeforeLinkRange();
        case reLastRecord: return AfterLinkRange();
        case reCurrentRecord: return FTraversalCount == 1;
        case reCount:
            return FTraversalCount >= FRangeEndCount || (FMoveBy > 0 && AfterLinkRange()) ||
                   (FMoveBy < 0 && BeforeLinkRange());
        }
    } else {
        switch (FRangeEnd) {
        case reFirstRecord: result = CheckBOF(); break;
        case reLastRecord: result = CheckEOF(); break;
        case reCurrentRecord:
            if (CheckEOF() && CheckBOF()) {
                result = true;
            } else {
                result = FDataTraversed;
                // A range that begins elsewhere and ends at the current record ends only when the
                // position has passed the start bookmark: after it when moving forwards, before it
                // when moving backwards. Standing on the bookmark is still inside the range.
                if (FDataTraversed && FRangeBegin != rbCurrentRecord && !CheckEOF() && FHasStartBookmark) {
                    const TrpBookmark here = GetBookmark();
                    const int comparison = CompareBookmarks(here, FStartBookmark);
                    FreeBookmark(here);
                    result = FMoveBy <= 0 ? comparison < 0 : comparison > 0;
                }
            }
            break;
        case reCount:
            result = FTraversalCount >= FRangeEndCount ? true
                     : FMoveBy > 0                     ? CheckEOF()
                     : FMoveBy < 0                     ? CheckBOF()
                                                       : false;
            break;
        }
    }
    // The first time the end is met, the record number is kept as the last one, and Last takes it
    // up later. Asking AtEOF can therefore change a field; PrepareTraversal resets it to -1.
    if (result && !IsLinked() && FLastRecordNo < 0) FLastRecordNo = FRecordNo;
    return result;
}

// Callers check IsLinked first, as the master is used at once. When the index knows where the
// details of the master's record begin, record numbers decide: with a begin of 5, record 4 is
// before the range and record 5 is in it. Otherwise the keys are compared.
bool TrpDataPipeline::BeforeLinkRange() {
    TrpDataPipeline* master = FMasterDataPipeline;
    if (master->HasState(psNoRecords)) return true;
    int begin = 0;
    if (FLinkRangeIndex && FLinkRangeIndex->GetBegin(master->RecordNo(), begin))
        return !(!CheckBOF() && !FLinkEnd && FRecordNo >= begin);
    return !(!CheckBOF() && !FLinkEnd && CompareKeys() >= 0);
}

// The counterpart for the other end: with an indexed end of 7, record 7 is still in the range and
// record 8 is after it. A master without records leaves its detail outside on both sides.
bool TrpDataPipeline::AfterLinkRange() {
    TrpDataPipeline* master = FMasterDataPipeline;
    if (master->HasState(psNoRecords)) return true;
    int end = 0;
    if (FLinkRangeIndex && FLinkRangeIndex->GetEnd(master->RecordNo(), end))
        return !(!CheckEOF() && !FLinkEnd && FRecordNo <= end);
    return !(!CheckEOF() && !FLinkEnd && CompareKeys() <= 0);
}

// ---- Navigation ----

void TrpDataPipeline::Open() {
    OpenDataSet();
    UpdateState();
    Fire(OnOpen, evOpen);
}

void TrpDataPipeline::Close() {
    // Told while the data set is still open, so that subscribers can finish with it; evClose
    // follows only when it is closed and the state is cleared.
    SendEventNotify(this, evPipelineClosing, nullptr);
    CloseDataSet();
    FState = 0;
    DataChanged();
    Fire(OnClose, evClose);
}

void TrpDataPipeline::First() {
    FDataTraversed = false;
    FTraversalCount = 0;
    const bool linked = IsLinked();
    // A linked pipeline keeps its number, because that number counts through the whole detail data
    // and is compared with the bounds held in the link range index.
    if (!linked) FRecordNo = 0;
    if (HasState(psNoRecords)) return;
    if (!FBookmarks.empty()) {
        GotoBookmark(FBookmarks.front());
    } else {
        switch (FRangeBegin) {
        case rbFirstRecord:
            if (linked) LinkedFirst();
            else GotoFirstRecord();
            SkipForward();
            break;
        case rbLastRecord:
            if (linked) LinkedLast();
            else GotoLastRecord();
            SkipBackward();
            break;
        case rbCurrentRecord:
            if (FHasStartBookmark) GotoBookmark(FStartBookmark);
            break;
        }
    }
    if (!linked) {
        // Skipping may have run through every master record without finding details; the pipeline
        // then counts as empty although its data set has records.
        if (AtEOF()) {
            FState |= psNoRecords;
        } else {
            UpdateState();
            // Skipping may have moved the position off the start of the data, where UpdateState no
            // longer reports a first record, so the flag is set here in any case.
            FState |= psFirstRecord;
        }
    } else if (!HasState(psNoRecords)) {
        FState |= HasDetailRecords() ? psFirstRecord : psNoRecords;
    }
    Fire(OnFirst, evFirst);
}

void TrpDataPipeline::Last() {
    const bool linked = IsLinked();
    // Set before the move, as SkipBackward counts down from it: with a last number of 9 and two
    // records skipped, a forward range ends on number 7.
    if (!linked && FLastRecordNo > 0) FRecordNo = FLastRecordNo;
    if (HasState(psNoRecords)) return;
    if (!FBookmarks.empty()) {
        GotoBookmark(FBookmarks.back());
    } else {
        switch (FRangeEnd) {
        case reFirstRecord:
            if (linked) LinkedFirst();
            else GotoFirstRecord();
            SkipForward();
            break;
        case reLastRecord:
            if (linked) LinkedLast();
            else GotoLastRecord();
            SkipBackward();
            break;
        case reCurrentRecord:
            if (FHasStartBookmark) GotoBookmark(FStartBookmark);
            break;
        case reCount:
            // The last record of the range is the RangeEndCount-th (or the data's last, when
            // there are fewer): the walk stops on it, and its count is the range's.
            First();
            while (FTraversalCount < FRangeEndCount - 1 && !AtEOF())
                Next();
            // With RangeEndCount 3 the loop stops at a count of 2, on the third record. Raising it
            // to 3 makes AtEOF hold without a further move.
            if (FTraversalCount == FRangeEndCount - 1) FTraversalCount = FRangeEndCount;
            break;
        }
    }
    UpdateState();
    FState |= psLastRecord;
    Fire(OnLast, evLast);
}

void TrpDataPipeline::Next() {
    if (!FBookmarks.empty()) {
        ++FTraversalCount;
        ++FRecordNo;
        // The count may go past the list: with 3 bookmarks it reaches 3, which AtEOF takes as the
        // end, while the position stays on the last bookmark.
        if (FTraversalCount < static_cast<int>(FBookmarks.size())) GotoBookmark(FBookmarks[size_t(FTraversalCount)]);
    } else if (!AtEOF() && !(FRangeBegin == rbCurrentRecord && FRangeEnd == reCurrentRecord)) {
        if (IsLinked()) LinkedMoveBy(FMoveBy);
        else RelativeMove(FMoveBy);
        FDataTraversed = true;
        ++FTraversalCount;
    }
    SkipForward();
    UpdateState();
    Fire(OnNext, evNext);
}

// Steps against FMoveBy, so in a backward range it goes towards the end of the data. The event is
// sent even when the start was reached and nothing moved.
void TrpDataPipeline::Prior() {
    if (!FBookmarks.empty()) {
        if (FTraversalCount > 0) {
            --FTraversalCount;
            --FRecordNo;
            GotoBookmark(FBookmarks[size_t(FTraversalCount)]);
        }
    } else if (!AtBOF() && !(FRangeBegin == rbCurrentRecord && FRangeEnd == reCurrentRecord)) {
        if (IsLinked()) LinkedMoveBy(-FMoveBy);
        else RelativeMove(-FMoveBy);
        if (FTraversalCount > 0) --FTraversalCount;
    }
    SkipBackward();
    UpdateState();
    Fire(OnPrior, evPrior);
}

// Moves by n records and returns how many were really passed, which may be fewer than asked. While
// FMoving is set, DataChanged does nothing, so a move of many records gives one notice at its end.
int TrpDataPipeline::RelativeMove(int n) {
    FMoving = true;
    int moved = 0;
    // Run on failure too: otherwise FMoving would stay set and silence every later DataChanged.
    const auto finish = [this]() {
        FMoving = false;
        DataChanged();
        RecordPositionChanged();
    };
    try {
        if (n == 0 && FRecordNo == 0) GotoFirstRecord();
        moved = std::abs(TraverseBy(n));
        // The record number counts along the traversal, not along the data. With FMoveBy -1, a
        // move of -1 raises it by one and a move of 1 lowers it by one.
        if ((n > 0 && FMoveBy >= 0) || (n <= 0 && FMoveBy < 0)) FRecordNo += moved;
        else FRecordNo -= moved;
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return moved;
}

// Unlike RelativeMove, the single steps add the result of TraverseBy with its sign, take no
// account of FMoveBy and send no notices themselves.
void TrpDataPipeline::StepForward() {
    FRecordNo += TraverseBy(1);
}

void TrpDataPipeline::StepBackward() {
    FRecordNo += TraverseBy(-1);
}

// Puts back a saved place in the traversal without moving the data. Flags other than the three
// position flags are dropped, and a count above 0 is taken to mean that records were traversed.
void TrpDataPipeline::SetTraversalState(unsigned state, int traversalCount, int recordNo) {
    FState = state & (psFirstRecord | psLastRecord | psNoRecords);
    FTraversalCount = traversalCount;
    FRecordNo = recordNo;
    FDataTraversed = traversalCount > 0;
}

void TrpDataPipeline::Traversed() {
    Fire(OnTraversal, evTraversal);
}

void TrpDataPipeline::DataChanged() {
    // In these phases the object is incomplete or about to change again. RelativeMove clears
    // FMoving before it calls this.
    if (IsReading() || IsDestroying() || FreeingChildren() || FCreatingFields || FMoving) return;
    UpdateState();
    // A copy is walked because a notified object may change the links while the loop runs.
    std::vector<TrpCommunicator*> linked;
    for (int i = 0; i < GetNotifyTargetCount(); ++i)
        linked.push_back(GetNotifyTarget(i));
    for (size_t k = 0; k < linked.size(); ++k) {
        TrpCommunicator* other = linked[k];
        // One notified may unlink others: each is looked for in the list as it stands now, first
        // where it stood (a list left as it was, as it mostly is, is passed over once).
        bool stillLinked = int(k) < GetNotifyTargetCount() && GetNotifyTarget(int(k)) == other;
        for (int i = 0; i < GetNotifyTargetCount() && !stillLinked; ++i)
            stillLinked = GetNotifyTarget(i) == other;
        if (stillLinked) other->Notify(this, opDataChange);
    }
    Fire(OnDataChange, evDataChange);
}

void TrpDataPipeline::RecordPositionChanged() {
    // LinksChanged turns the notices of a linked pipeline off and ResetLinkState turns them on
    // again, so that repositioning during preparation does not send this pipeline's own details
    // looking for records.
    if (IsLinked() && !FPositionNotices) return;
    Fire(OnRecordPositionChange, evRecordPositionChange);
}

void TrpDataPipeline::MasterRecordPositionChanged() {
    Fire(OnMasterRecordPositionChange, evMasterRecordPositionChange);
}

void TrpDataPipeline::EventNotify(TrpCommunicator* sender, int eventId, TrpParamList* params) {
    TrpRelative::EventNotify(sender, eventId, params);
    // Details of details follow by this path: a master's move arrives here, and only the current
    // master's is acted on.
    if (eventId == evRecordPositionChange && sender && sender == FMasterDataPipeline) MasterRecordPositionChanged();
}

// ---- Master and details ----

void TrpDataPipeline::SetMasterDataPipeline(TrpDataPipeline* master) {
    if (master == FMasterDataPipeline || master == this) return;
    // The walk ends because this very check keeps the chain free of circles. If A already follows
    // B, making A the master of B is ignored without an error.
    for (const TrpDataPipeline* p = master; p; p = p->FMasterDataPipeline)
        if (p == this) return; // the new master already follows this pipeline
    if (FMasterDataPipeline) FMasterDataPipeline->RemoveEventNotify(this);
    FMasterDataPipeline = master;
    if (!master && !IsReading()) FreeLinks();
    if (master) master->AddEventNotify(this);
    LinksChanged();
}

void TrpDataPipeline::Notify(TrpCommunicator* sender, int operation) {
    TrpRelative::Notify(sender, operation);
    if (operation != opFreeing) return;
    // The sender is only compared as a pointer, as it is already being freed. The master is
    // forgotten before the links are, so that nothing done there can reach it.
    if (sender == FMasterDataPipeline) {
        FMasterDataPipeline = nullptr;
        FreeLinks();
        LinksChanged();
    }
    FDetails.erase(std::remove(FDetails.begin(), FDetails.end(), sender), FDetails.end());
}

void TrpDataPipeline::SetUserName(const QString& name) {
    TrpRelative::SetUserName(name);
    // A name that was not taken as given while reading is kept aside, as it is what the stream
    // asked for.
    if (IsReading() && UserName() != name) FRequestedUserName = name;
}

void TrpDataPipeline::CollectDetailPipelines(const std::vector<TrpDataPipeline*>& pipelines) {
    FDetails.clear();
    for (TrpDataPipeline* p : pipelines)
        if (p && p != this && p->FMasterDataPipeline == this) {
            FDetails.push_back(p);
            // The two-way link lets Notify remove a freed detail from FDetails, which holds plain
            // pointers.
            AddNotifyTarget(p);
        }
}

// Call before a traversal, with the pipelines that may be details of this one. It forgets the last
// record number and decides whether master records without details are skipped.
void TrpDataPipeline::PrepareTraversal(const std::vector<TrpDataPipeline*>& pipelines) {
    ResetLinkState();
    FDataTraversed = false;
    FLastRecordNo = -1;
    FHasDetails = false;
    CollectDetailPipelines(pipelines);
    // One detail that does not ask for skipping is enough to turn it off: with the list emptied,
    // HasDetailRecords answers true for every record.
    if (std::any_of(FDetails.begin(), FDetails.end(), [](const TrpDataPipeline* d) { return !d->FSkipWhenNoRecords; }))
        FDetails.clear();
    FHasDetails = !FDetails.empty();
}

void TrpDataPipeline::ResetLinkState() {
    FPositionNotices = false;
    if (IsLinked()) {
        // The data goes to its first record before the number is set to 0, so that number and
        // position agree. The notices are off meanwhile.
        if (GetActive()) GotoFirstRecord();
        FRecordNo = 0;
        FLinkEnd = false;
        // Record numbers start from 0 here, so -1 marks the cached keys as belonging to no record.
        FCachedMasterRecordNo = FCachedDetailRecordNo = -1;
        FDetailKeys.assign(size_t(GetLinkCount()), TrpVariant());
        FMasterKeys.assign(size_t(GetLinkCount()), TrpVariant());
        FKeysAssigned = true;
        if (FLinkRangeIndex) FLinkRangeIndex->Clear();
        else FLinkRangeIndex = std::make_unique<TrpLinkRangeIndex>();
    }
    FPositionNotices = true;
}

// Drops everything worked out from the old links: keys, cached numbers and ranges. The pipeline is
// not ready for a linked traversal until ResetLinkState has built them anew.
void TrpDataPipeline::LinksChanged() {
    FRecordNo = -1;
    FPositionNotices = false;
    FLinkEnd = false;
    FCachedMasterRecordNo = FCachedDetailRecordNo = -1;
    FKeysAssigned = false;
    FDetailKeys.clear();
    FMasterKeys.clear();
    FLinkRangeIndex.reset();
}

bool TrpDataPipeline::HasDetailRecords() {
    // Without details to look at, every record is kept.
    if (FDetails.empty() || !FHasDetails) return true;
    for (TrpDataPipeline* detail : FDetails) {
        // A detail not yet open (it opens on first need, when its report starts) knows nothing
        // of this record: opened, it finds its records for it first, as it does for every later
        // one, or the first record would be taken to have details that the others are not.
        if (!detail->Active()) {
            try {
                detail->Open();
            } catch (const EDataError&) {
                // Left closed: its report names the failure when it opens it.
            }
            if (detail->Active()) detail->MasterRecordPositionChanged();
        }
        // One detail with a matching record is enough. A linked detail may stand on a record of
        // another master, so its keys must also agree.
        if (!detail->HasState(psNoRecords) && !(detail->IsLinked() && detail->CompareKeys() != 0)) return true;
    }
    return false;
}

// Moves on in the direction of FMoveBy until a record with details or the end is reached. First
// and Next call it after their own move, so a caller does not see the records passed over as
// stops.
void TrpDataPipeline::SkipForward() {
    while (!HasDetailRecords() && !AtEOF()) {
        const int before = FRecordNo;
        if (!FBookmarks.empty()) {
            // With bookmarks the count is the index in the list and must move along. RelativeMove
            // leaves it alone, so records skipped that way do not use up RangeEndCount.
            ++FTraversalCount;
            ++FRecordNo;
            if (FTraversalCount < static_cast<int>(FBookmarks.size())) GotoBookmark(FBookmarks[size_t(FTraversalCount)]);
        } else if (IsLinked()) {
            LinkedMoveBy(FMoveBy);
        } else {
            RelativeMove(FMoveBy);
        }
        UpdateState();
        FDataTraversed = true;
        if (FRecordNo == before) break; // nothing moved: no record further on
    }
}

// The same search against FMoveBy, used by Last and Prior. It may stop at the start on a record
// that has no details.
void TrpDataPipeline::SkipBackward() {
    while (!HasDetailRecords() && !AtBOF()) {
        const int before = FRecordNo;
        if (!FBookmarks.empty()) {
            if (FTraversalCount == 0) break;
            --FTraversalCount;
            --FRecordNo;
            GotoBookmark(FBookmarks[size_t(FTraversalCount)]);
        } else if (IsLinked()) {
            LinkedMoveBy(-FMoveBy);
        } else {
            RelativeMove(-FMoveBy);
        }
        UpdateState();
        FDataTraversed = true;
        if (FRecordNo == before) break;
    }
}

// ---- Range ----

void TrpDataPipeline::SetRangeBegin(TrpRangeBeginType value) {
    FRangeBegin = value;
    RangeChanged();
}

void TrpDataPipeline::SetRangeEnd(TrpRangeEndType value) {
    FRangeEnd = value;
    RangeChanged();
}

void TrpDataPipeline::RangeChanged() {
    // Outside reading the direction follows the range: backwards towards the first record.
    if (!IsReading())
        FMoveBy = FRangeEnd == reFirstRecord || (FRangeBegin == rbLastRecord && FRangeEnd != reLastRecord) ? -1 : 1;
    DataChanged();
}

void TrpDataPipeline::SetRangeEndCount(int value) {
    FRangeEndCount = value;
    DataChanged();
}

void TrpDataPipeline::SetMoveBy(int value) {
    FMoveBy = value;
    DataChanged();
}

void TrpDataPipeline::SetSkipWhenNoRecords(bool value) {
    FSkipWhenNoRecords = value;
    DataChanged();
}

// A list that is not empty takes the place of the range in all navigation, and an empty one gives
// the range back. Nothing moves and nobody is told until the next navigation call.
void TrpDataPipeline::SetBookmarkList(std::vector<TrpBookmark> bookmarks) {
    FBookmarks = std::move(bookmarks);
}

namespace {

// The base is read-only: its three write methods end here, and a pipeline that can be written
// overrides them.
[[noreturn]] void RefusePipelineWrite(const TrpDataPipeline& pipeline) {
    throw EDataError(QStringLiteral("The data pipeline %1 cannot be written").arg(pipeline.UserName()));
}

} // namespace

void TrpDataPipeline::InsertRecord() {
    RefusePipelineWrite(*this);
}

void TrpDataPipeline::SetFieldValue(const QString&, const TrpVariant&) {
    RefusePipelineWrite(*this);
}

void TrpDataPipeline::SetFieldFromBytes(const QString&, const QByteArray&) {
    RefusePipelineWrite(*this);
}

// Leaves the pipeline open and, when found, on the first matching record; when not, at the end.
// The search goes through First and Next, so it sees only records of the range that are not
// skipped, and every step sends its events.
bool LocatePipelineRecord(TrpDataPipeline& pipeline, const QString& fieldName, const QString& value) {
    if (!pipeline.Active()) pipeline.Open();
    for (pipeline.First(); !pipeline.AtEOF(); pipeline.Next())
        if (pipeline.GetFieldAsString(fieldName).compare(value, Qt::CaseInsensitive) == 0) return true;
    return false;
}
