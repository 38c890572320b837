#pragma once
// TUpgradeThread: the background update check. It takes copies of the update page, the nation
// and the HTTP settings when made, runs on its own thread with its own network access, fills
// only its state (shared: the launcher reads it after the end, and it stays alive while the
// thread runs even when the launcher has gone), and ends with Ended(id), queued to the thread
// that launched it; then it deletes itself.

#include "HttpClient.h"
#include "StatoUpgrade.h"

#include <QThread>
#include <memory>

// Where and how the update page is asked.
struct TUpdateSettings {
    QString Page;
    QString Nation;
    THttpSettings Http;
    // The check (the versions, then the note) ends by this many milliseconds from its start,
    // however steadily the server drips its answer (Http's timeout only ends a silent one). A
    // check always has one: a value out of range (0 or less) reads as the default.
    static constexpr int DefaultCheckDeadlineMs = 60000;
    int CheckDeadlineMs = DefaultCheckDeadlineMs;
};

// The deadline of a check starting now: CheckDeadlineMs from now, the default when it is out of
// range; never none.
QDeadlineTimer CheckDeadline(const TUpdateSettings& settings);

// The check: "checkversion" into the state, then the note when a program is offered, both by
// the check's deadline. False when the answer cannot be had or read: the state then offers
// nothing. Blocking: for worker threads and tools.
bool RunUpdateCheck(TStatoUpgrade& state, const TUpdateSettings& settings);

class TUpgradeThread : public QThread {
    Q_OBJECT
public:
    // Starts the check at once at lower priority; its end comes as Ended(Id()) on the calling
    // thread.
    static TUpgradeThread* Launch(std::shared_ptr<TStatoUpgrade> state, const TUpdateSettings& settings);
    ~TUpgradeThread() override;

    int Id() const { return FId; }

signals:
    void Ended(int id);

protected:
    void run() override;

private:
    TUpgradeThread(std::shared_ptr<TStatoUpgrade> state, const TUpdateSettings& settings);

    const std::shared_ptr<TStatoUpgrade> FState;
    const TUpdateSettings FSettings;
    const int FId;
};
