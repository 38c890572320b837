// The progress watch of the page engine: a report whose pages stop moving on would make pages
// for ever (and fill the page cache while it does). A page moves on when the data move, or when
// it places a band of the body (title, group header of a break, detail, group footer, summary)
// and ends in a state no page ended in since the data last moved. Two pages running that do
// not move on end the run through the report's print-error handling, which a background job
// and the preview receive as any print error: with engine text 44 when a band found no room at
// all on the last of them (it is higher than the pages leave it), else with a text that says
// the pages only repeat (NoProgressText).
//
// The state compared is what the next page begins from: the engine's position and the page
// state of every band, group and stretching component (as the page cache keeps it: where a
// memo, a rich text or a region goes on), and the same of every report of the run, the
// subreports' reports (where their pipelines stood at the end of their own last page) and their
// bands and components: a page moves on when any of them does. The page numbers, run counters
// and values that change on every page whether or not it moves on are left out. Only hashes of
// the states are kept, and only since the data last moved.

#include "Engine.h"

#include "Band.h"
#include "CustomReport.h"
#include "EngineTexts.h"
#include "Group.h"
#include "ReportErrors.h"
#include "Stretchable.h"
#include "SubReport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <typeinfo>
#include <unordered_map>

namespace {

void PutNumber(QByteArray& state, qint64 value) {
    state.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void PutPipeline(QByteArray& state, const TrpDataPipeline* pipeline) {
    if (!pipeline) {
        PutNumber(state, -1);
        return;
    }
    PutNumber(state, pipeline->RecordNo());
    PutNumber(state, (pipeline->HasState(psFirstRecord) ? 1 : 0) |
                         (pipeline->HasState(psLastRecord) ? 2 : 0) |
                         (pipeline->HasState(psNoRecords) ? 4 : 0));
}

// Where a pipeline stood when its engine last saved its position.
void PutPosition(QByteArray& state, const TrpPipelinePosition& position) {
    PutNumber(state, position.TraversalCount);
    PutNumber(state, position.RecordNo);
    PutNumber(state,
              (position.FirstRecord ? 1 : 0) | (position.LastRecord ? 2 : 0) | (position.NoRecords ? 4 : 0));
}

// The object's cache record, written aside (a buffer open for reading and writing, emptied
// here); the object's cache stream stays as it was.
void PutCacheRecord(QByteArray& state, TrpCacheable& object, QBuffer& buffer) {
    buffer.buffer().resize(0);
    buffer.seek(0);
    QIODevice* stream = object.CacheStream;
    const int count = object.CacheCount, position = object.CachePosition;
    object.CacheStream = &buffer;
    object.CacheCount = 1;
    object.CachePosition = 0;
    object.SaveToCache(0);
    object.CacheStream = stream;
    object.CacheCount = count;
    object.CachePosition = position;
    state.append(buffer.data());
}

// What an object of the report gives the progress state.
enum class TProgressPart {
    EngineState, // a subreport's engine: its position
    GroupState,  // a group: whether it breaks, kept together, its first column
    CacheRecord, // a band or a stretching component: its page cache record
    // A subreport (its record counts its report's runs and pages; its report's state is taken
    // itself) and other components, which keep values and draw marks (the text last printed, a
    // sum, the page a value first printed on) that move no band on.
    None,
};

TProgressPart ProgressPartOf(const TrpCacheable& object) {
    if (dynamic_cast<const TrpEngine*>(&object)) return TProgressPart::EngineState;
    if (dynamic_cast<const TrpGroup*>(&object)) return TProgressPart::GroupState;
    if (dynamic_cast<const TrpSubReport*>(&object)) return TProgressPart::None;
    if (dynamic_cast<const TrpBand*>(&object) || dynamic_cast<const TrpStretchable*>(&object))
        return TProgressPart::CacheRecord;
    return TProgressPart::None;
}

} // namespace

QString TrpEngine::NoProgressText() {
    return QStringLiteral("TrpEngine.GeneratePage: Two pages running moved nothing on; the report would make "
                          "pages without end.");
}

void TrpEngine::ResetProgressWatch() {
    FEndStates.clear();
    FStalledPages = 0;
    FWatchedPage = 0;
    FPageEndState.clear();
    FBodyBandPlaced = FBandFoundNoRoom = false;
}

void TrpEngine::StartProgressWatch() {
    // A page that does not follow the one watched last (a page made again, a request further
    // on) starts the watch afresh.
    if (AbsolutePageNo != FWatchedPage + 1) {
        FEndStates.clear();
        FStalledPages = 0;
    }
    FWatchedPage = AbsolutePageNo;
    FPageDataMark = DataMark();
    FBodyBandPlaced = FBandFoundNoRoom = false;
    FPageEndState.clear();
}

void TrpEngine::NoteBandGenerated(TrpCustomBand* band, int list, bool reprint) {
    if (band->Count() == 0) {
        if (band->OutOfSpace()) FBandFoundNoRoom = true;
        return;
    }
    if (FBodyBandPlaced || reprint) return;
    FBodyBandPlaced = list == blTitle || list == blGroupHeader || list == blDetail || list == blGroupFooter ||
                      list == blSummary;
}

void TrpEngine::NotePageEndState() {
    FPageMoved = DataMark() != FPageDataMark;
    FPageEndState = QCryptographicHash::hash(ProgressState(), QCryptographicHash::Sha1);
}

void TrpEngine::CheckPageProgress() {
    const QByteArray state = std::exchange(FPageEndState, QByteArray());
    if (!FPageComplete || StopPrinting() || state.isEmpty()) return;
    // Once the data moved, the states of the pages before cannot come again.
    if (FPageMoved) FEndStates.clear();
    const bool repeated = FEndStates.contains(state);
    FEndStates.insert(state);
    const bool stalled = !FPageMoved && (repeated || !FBodyBandPlaced);
    FStalledPages = stalled ? FStalledPages + 1 : 0;
    if (FStalledPages < 2 || LastBandGenerated) return;
    FStalledPages = 0;
    // A band that found no room at all on a page that moved nothing on is higher than the pages
    // leave it; otherwise nothing is too high, the pages only repeat.
    Report()->HandlePrintException(EPrintError(FBandFoundNoRoom ? GetEngineMessage(44) : NoProgressText()));
}

void TrpEngine::CheckPageNumberMoves(int made, int& sameNumber) {
    // A page is made twice under its number at most (the last page of a request for it, once
    // the run knows it is the last): more, and the request goes round for ever.
    constexpr int MostMadeAgain = 3;
    sameNumber = !GenerateCompleted && AbsolutePageNo == made ? sameNumber + 1 : 0;
    if (sameNumber < MostMadeAgain || StopPrinting()) return;
    sameNumber = 0;
    Report()->HandlePrintException(EPrintError(NoProgressText()));
}

QByteArray TrpEngine::DataMark() const {
    QByteArray mark;
    PutPipeline(mark, FMasterPipeline);
    PutPipeline(mark, FDetailPipeline);
    PutNumber(mark, AllDataTraversed);
    return mark;
}

void TrpEngine::WriteProgressState(QByteArray& state, bool nested) const {
    if (nested) {
        // A subreport's engine goes on from the positions it saved at the end of its own page:
        // between its pages its pipeline is read and moved as the report holding it goes on.
        PutPosition(state, FSavedMasterPosition);
        PutPosition(state, FSavedDetailPosition);
        PutNumber(state, AllDataTraversed);
    } else {
        state.append(DataMark());
    }
    for (qint64 value : {qint64(FBandListIndex), qint64(FBandIndex), qint64(LastBandGenerated),
                         qint64(AdvanceRecord), qint64(CalcsOutOfSync), qint64(FAllColumnsStarted),
                         qint64(PrintableKinds()), qint64(GenerationState() & ~(gsFirstPass | gsSecondPass))})
        PutNumber(state, value);
}

QByteArray TrpEngine::ProgressState() {
    QByteArray state;
    WriteProgressState(state, false);
    std::vector<TrpCacheable*> cacheables;
    Report()->AddCacheables(cacheables);
    QBuffer aside;
    aside.open(QIODevice::ReadWrite);
    // What an object gives depends on its class alone: each class met is sorted once.
    std::unordered_map<const std::type_info*, TProgressPart> parts;
    for (TrpCacheable* object : cacheables) {
        if (object == this || !object) continue;
        const auto [known, added] = parts.try_emplace(&typeid(*object), TProgressPart::None);
        if (added) known->second = ProgressPartOf(*object);
        switch (known->second) {
        case TProgressPart::EngineState:
            dynamic_cast<const TrpEngine&>(*object).WriteProgressState(state, true);
            break;
        case TProgressPart::GroupState: {
            // Without its page range and break number.
            const auto& group = dynamic_cast<const TrpGroup&>(*object);
            for (qint64 value : {qint64(group.Breaking()), qint64(group.KeptTogether()), qint64(group.FirstColumn)})
                PutNumber(state, value);
            break;
        }
        case TProgressPart::CacheRecord:
            PutCacheRecord(state, *object, aside);
            break;
        case TProgressPart::None:
            break;
        }
    }
    return state;
}
