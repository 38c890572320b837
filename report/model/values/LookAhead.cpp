/*
 * Records the values of a calculation under keys in the first pass and gives them out again as
 * texts of draw commands. TrpLookAhead decides whether a list exists for the run, and
 * TrpLookAheadList holds the entries and their subscriptions to the owner. Newer values reach
 * entries and printed commands through the owner's event. Start comes before recording, and
 * Release freezes the values for the second pass.
 */
#include "LookAhead.h"

#include "Band.h"
#include "Component.h"
#include "CustomReport.h"
#include "ParamList.h"

TrpLookAheadList::TrpLookAheadList(TrpCommunicator* owner) : FOwner(owner) {}

TrpLookAheadList::~TrpLookAheadList() {
    Clear();
}

// There is no flag for this: the answer comes from searching the owner's subscribers for the
// entry's receiver.
bool TrpLookAheadList::IsListening(int index) const {
    const TrpCommunicator* receiver = Entry(index).Receiver();
    if (!receiver || !receiver->AcceptsEvent(TrpDrawVariable::evLookAheadValue)) return false;
    for (int i = 0; i < FOwner->GetEventSubscriberCount(); ++i)
        if (FOwner->GetEventSubscriber(i) == receiver) return true;
    return false;
}

void TrpLookAheadList::Unsubscribe(TrpDrawVariable& entry) {
    if (entry.Receiver()) FOwner->RemoveEventNotify(entry.Receiver());
}

void TrpLookAheadList::Clear() {
    // Unsubscribing comes before freeing, or the owner would keep pointers to deleted receivers.
    for (auto& entry : FEntries)
        Unsubscribe(*entry);
    FEntries.clear();
}

void TrpLookAheadList::Release() {
    for (auto& entry : FEntries)
        Unsubscribe(*entry);
}

// A lookup with a side effect: with the entries A, B and C, finding C ends the listening of A and
// B. A key not in the list ends the listening of all entries.
TrpDrawVariable* TrpLookAheadList::Find(const QString& key) {
    for (auto& entry : FEntries) {
        if (entry->LookAheadKey == key) return entry.get();
        Unsubscribe(*entry);
    }
    return nullptr;
}

void TrpLookAheadList::Record(const QString& key, int traversalCount, const QString& text) {
    // The entry found is not written here; it takes the text from the event, as the printed
    // commands do.
    if (Find(key)) {
        TrpParamList params;
        params.AddValue(QStringLiteral("aLookAheadKey"), TrpVariant(key));
        params.AddValue(QStringLiteral("aTraversalCount"), TrpVariant(traversalCount));
        params.AddValue(QStringLiteral("aText"), TrpVariant(text));
        FOwner->SendEventNotify(FOwner, TrpDrawVariable::evLookAheadValue, &params);
        return;
    }
    auto entry = std::make_unique<TrpDrawVariable>(FOwner);
    entry->Text = text;
    entry->SetLookAhead(true);
    entry->LookAheadKey = key;
    entry->LookAheadSequence = traversalCount;
    // The receiver's address stays good after the move below, which hands over the pointer and
    // leaves the object in place.
    FOwner->AddEventNotify(entry->Receiver());
    FEntries.push_back(std::move(entry));
}

QString TrpLookAheadList::Value(const QString& key, const QString& defaultText) {
    const TrpDrawVariable* entry = Find(key);
    return entry ? entry->Text : defaultText;
}

void TrpLookAheadList::FillDrawCommand(TrpDrawCommand& command, const QString& key, bool firstPass) {
    auto* variable = dynamic_cast<TrpDrawVariable*>(&command);
    if (!variable) return;
    // The command holds the recorded value as of its traversal count: only newer ones replace it.
    if (const TrpDrawVariable* entry = Find(key)) {
        // The sequence is copied with the text, so that later values are compared with the right
        // count.
        variable->Text = entry->Text;
        variable->LookAheadSequence = entry->LookAheadSequence;
    }
    // In the second pass the recorded text is final and the command needs no subscription.
    if (!firstPass) return;
    variable->SetLookAhead(true);
    variable->LookAheadKey = key;
    FOwner->AddEventNotify(variable->Receiver());
}

bool TrpLookAhead::IsActive() const {
    return Wanted && MainReportTwoPass(FComponent);
}

bool TrpLookAhead::Start() {
    // The old list goes first, so its entries have left the component before a new list starts.
    FList.reset();
    if (IsActive()) FList = std::make_unique<TrpLookAheadList>(&FComponent);
    return FList != nullptr;
}

void TrpLookAhead::Release() {
    if (FList) FList->Release();
}

bool TrpLookAhead::IsRecording() const {
    return FList && MainReportInFirstPass(FComponent);
}

void TrpLookAhead::FillDrawCommand(TrpDrawCommand& command, const QString& key) {
    if (FList) FList->FillDrawCommand(command, key, MainReportInFirstPass(FComponent));
}

bool MainReportTwoPass(const TrpComponent& component) {
    const TrpCustomReport* main = component.GetMainReport();
    return main && main->PassSetting() == psTwoPass;
}

bool MainReportInFirstPass(const TrpComponent& component) {
    const TrpCustomReport* main = component.GetMainReport();
    return main && main->FirstPass();
}

int BandTraversalCount(const TrpComponent& component) {
    // A detail band without a pipeline falls through to the report's pipeline.
    if (const auto* detail = dynamic_cast<const TrpDetailBand*>(component.Band()))
        if (const TrpDataPipeline* pipeline = detail->DataPipeline()) return pipeline->TraversalCount();
    if (const TrpCustomReport* report = component.GetReport())
        if (const TrpDataPipeline* pipeline = report->DataPipeline()) return pipeline->TraversalCount();
    return 0;
}

QString LookAheadKey(int breakNo, int column) {
    // Break 12 and column 3 give six spaces, 12, the bar, seven spaces and 3. Longer numbers are
    // not cut.
    return QStringLiteral("%1|%2").arg(breakNo, 8).arg(column, 8);
}
