#include "UpgradeThread.h"

#include <atomic>

QDeadlineTimer CheckDeadline(const TUpdateSettings& settings) {
    return QDeadlineTimer(settings.CheckDeadlineMs > 0 ? settings.CheckDeadlineMs
                                                       : TUpdateSettings::DefaultCheckDeadlineMs);
}

bool RunUpdateCheck(TStatoUpgrade& state, const TUpdateSettings& settings) {
    state.ClearOffer();
    const QDeadlineTimer deadline = CheckDeadline(settings);
    const THttpResult answer = FetchBlocking(settings.Http,
                                             UpdateRequestUrl(settings.Page, TUpdateAction::CheckVersion,
                                                              settings.Nation, state.InstalledLibraryVersion),
                                             MaxAnswerBytes, deadline);
    if (!answer.Ok) return false;
    const auto offer = ParseCheckVersion(answer.Body);
    if (!offer) return false;
    state.TakeOffer(*offer);
    if (state.OfferedVersion != UpdateIdentity::None && !state.NoteFolder().isEmpty()) {
        const THttpResult note = FetchFileBlocking(
            settings.Http,
            UpdateRequestUrl(settings.Page, TUpdateAction::GetNote, settings.Nation,
                             state.InstalledLibraryVersion),
            MaxNoteBytes, state.NoteFolder(), NoteFileName, THttpClient::TNaming::DefaultOnly, deadline);
        if (note.Ok) {
            state.NoteFile = note.FileName;
            state.NoteAvailable = true;
        }
    }
    return true;
}

namespace {

std::atomic<int> NextId{1};

} // namespace

TUpgradeThread::TUpgradeThread(std::shared_ptr<TStatoUpgrade> state, const TUpdateSettings& settings)
    : FState(std::move(state)), FSettings(settings), FId(NextId++) {
    // Queued: the thread's end reaches the launching thread after run() returned.
    connect(this, &QThread::finished, this, [this] {
        emit Ended(FId);
        deleteLater();
    }, Qt::QueuedConnection);
}

TUpgradeThread::~TUpgradeThread() {
    wait();
}

TUpgradeThread* TUpgradeThread::Launch(std::shared_ptr<TStatoUpgrade> state, const TUpdateSettings& settings) {
    auto* thread = new TUpgradeThread(std::move(state), settings);
    thread->start(QThread::LowPriority);
    return thread;
}

void TUpgradeThread::run() {
    RunUpdateCheck(*FState, FSettings);
}
