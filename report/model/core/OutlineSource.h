#pragma once
// What an object of a report's outline (the main report, a subreport, a group) tells the
// outline builder about itself: the objects below it and above it, which node creator builds
// its nodes, and its outline settings. The outline itself and its node creators are built on
// this interface.

#include <QString>
#include <vector>

class TrpCommunicator;

// Whether an outlined object makes nodes at all.
class TrpOutlineSettings {
public:
    bool CreateNode = true;
    void Assign(const TrpOutlineSettings& source) { *this = source; }
};

class IrpOutlineSource {
public:
    virtual ~IrpOutlineSource() = default;
    // The objects directly below in the outline, in order (the list is filled, not cleared).
    virtual void GetOutlineChildren(std::vector<TrpCommunicator*>& children) = 0;
    // The object directly above; null at the top.
    virtual TrpCommunicator* GetOutlineParent() = 0;
    // The class name of the node creator that builds the object's nodes.
    virtual QString GetNodeCreatorClassName() const = 0;
    virtual TrpOutlineSettings& GetOutlineSettings() = 0;
    // The settings changed: the report starts afresh.
    virtual void OutlineChanged() = 0;
};
