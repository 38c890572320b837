/*
 * Runs the update check outside the wizard: one blocking routine asks for the versions and perhaps
 * the note, and a thread object wraps it. The thread works on its own copy of the settings and
 * fills the shared state, which the launcher should read only after Ended.
 */
#include "UpgradeThread.h"

#include <atomic>

QDeadlineTimer CheckDeadline(const TUpdateSettings& settings) {
    return QDeadlineTimer(settings.CheckDeadlineMs > 0 ? settings.CheckDeadlineMs
                                                       : TUpdateSettings::DefaultCheckDeadlineMs);
}

bool RunUpdateCheck(TStatoUpgrade& state, const TUpdateSettings& settings) {
    state.ClearOffer();
    const QDeadlineTimer deadline = CheckDeadline(settings);
    const auto ask = [&](TUpdateAction action) {
        return FetchBlocking(settings.Http,
                             UpdateRequestUrl(settings.Page, action, settings.Nation, state.InstalledLibraryVersion),
                             MaxAnswerBytesOf(action), deadline);
    };
    // The second request gets only what the first left of the deadline.
    const THttpResult answer = ask(TUpdateAction::CheckVersion);
    if (!answer.Ok) return false;
    const auto offer = ParseCheckVersion(answer.Body);
    if (!offer) return false;
    state.TakeOffer(*offer);
    if (state.OfferedVersion != UpdateIdentity::None && !state.NoteFolder().isEmpty())
        state.TakeNote(ask(TUpdateAction::GetNote));
    // A note that could not be had does not fail the check.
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

// Blocks until run() has returned, because run() still uses FState and FSettings.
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
