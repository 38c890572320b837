#pragma once
// The values a calculation (a database calculation or a variable) recorded in the first pass of
// a two-pass report, so that the second pass can print them ahead of the data they sum up: a
// group total in its group's header, a page total in the page header.
//
// Each value is kept under a key naming the group break (or page and column) it belongs to,
// with the traversal count it was reached at. Recording a newer value of a key the list holds
// sends it as event 67 ("aLookAheadKey", "aTraversalCount", "aText") to the owner's
// subscribers: the list's own entries and the draw commands printed with that key. Recording or
// asking for a key ends the listening of every entry before it: a later key has started, so
// their values are final.

#include "DrawCommand.h"

#include <memory>
#include <vector>

class TrpComponent;

class TrpLookAheadList {
public:
    // An empty list of the owner's values (the owner is not owned).
    explicit TrpLookAheadList(TrpCommunicator* owner);
    ~TrpLookAheadList();
    TrpLookAheadList(const TrpLookAheadList&) = delete;
    TrpLookAheadList& operator=(const TrpLookAheadList&) = delete;

    TrpCommunicator* Owner() const { return FOwner; }
    int Count() const { return int(FEntries.size()); }
    // An entry: its key, traversal count (LookAheadSequence) and text.
    const TrpDrawVariable& Entry(int index) const { return *FEntries.at(size_t(index)); }
    // Whether the entry still takes newer values.
    bool IsListening(int index) const;

    // Unsubscribes and frees every entry.
    void Clear();
    // A known key sends the value to the owner's subscribers; a new key becomes a new entry
    // that listens to the owner.
    void Record(const QString& key, int traversalCount, const QString& text);
    // The text recorded under the key, else the default.
    QString Value(const QString& key, const QString& defaultText);
    // Every entry stops listening; entries and texts stay.
    void Release();

    // The text of a draw command printed with the key: the recorded one, else the text it was
    // filled with. In the first pass the command goes on listening for later values of the key.
    void FillDrawCommand(TrpDrawCommand& command, const QString& key, bool firstPass);

private:
    // The entry of the key; the entries before it (all without one) stop listening.
    TrpDrawVariable* Find(const QString& key);
    void Unsubscribe(TrpDrawVariable& entry);

    TrpCommunicator* FOwner;
    std::vector<std::unique_ptr<TrpDrawVariable>> FEntries;
};

// The look-ahead of a computing component: whether the component wants it, and the list of the
// current run while it is active (LookAhead on in a two-pass report).
class TrpLookAhead {
public:
    explicit TrpLookAhead(TrpComponent& component) : FComponent(component) {}

    bool Wanted = false;
    bool IsActive() const;
    TrpLookAheadList* List() const { return FList.get(); }
    // Before a run: the old list goes; an active look-ahead starts a new one (true).
    bool Start();
    // At the end of the first pass: the values are final.
    void Release();
    // The values recorded are dropped with the list.
    void Drop() { FList.reset(); }
    // Whether computed values are recorded now (a list, in the first pass).
    bool IsRecording() const;
    // The command's text from the list (the value of the key, in the first pass also the later
    // ones); nothing without a list.
    void FillDrawCommand(TrpDrawCommand& command, const QString& key);

private:
    TrpComponent& FComponent;
    std::unique_ptr<TrpLookAheadList> FList;
};

// Whether the component's main report makes two passes (look-ahead works only then) and is in
// its first pass now (the pass that records the values).
bool MainReportTwoPass(const TrpComponent& component);
bool MainReportInFirstPass(const TrpComponent& component);

// The traversal count a calculation in the component's band orders its values by when its own
// pipeline gives none: the detail band's pipeline, else the band's report's, else 0.
int BandTraversalCount(const TrpComponent& component);

// The key part of a break number and a column: each "%8d", joined by "|".
QString LookAheadKey(int breakNo, int column);
