#pragma once
// The named values an event carries (the sender's published event and its numbered event get
// the same list). A parameter holds a value of its own, a value of the caller's that handlers
// may change (by reference: "Accept", "Text"), or an object of the caller's (a draw command,
// the memo's lines). Names are found without regard to case.

#include "ReportVariant.h"

#include <QString>
#include <any>
#include <type_traits>
#include <vector>

class TrpCommunicator;

class TrpParamList {
public:
    // A value of the list's own.
    void AddValue(const QString& name, const TrpVariant& value);
    // The caller's value, read and written through the list while it lives.
    void AddReference(const QString& name, TrpVariant* value);
    // An object of the caller's.
    template <class T>
    void AddObject(const QString& name, T* object) {
        TItem item{name, TrpVariant(), nullptr, std::any(object), nullptr};
        if constexpr (std::is_base_of_v<TrpCommunicator, T>) item.Communicator = object;
        FItems.push_back(std::move(item));
    }

    int Count() const { return static_cast<int>(FItems.size()); }
    QString Name(int index) const { return FItems.at(static_cast<size_t>(index)).Name; }
    // The index of the parameter of that name, -1 when there is none.
    int IndexOf(const QString& name) const;
    bool IsReference(const QString& name) const;

    // The value of a parameter; unassigned for an unknown name or an object parameter.
    TrpVariant Value(const QString& name) const;
    // Sets a value parameter (through to the caller's value for a reference); false for an
    // unknown name or an object parameter.
    bool SetValue(const QString& name, const TrpVariant& value);
    // A method's result: "Result" set, or added when the caller gave no place for it.
    void SetResult(const TrpVariant& value);
    // An object result: "Result" added as the object (replacing a value the caller put there).
    template <class T>
    void SetResultObject(T* object) {
        const int index = IndexOf(QStringLiteral("Result"));
        if (index >= 0) FItems.erase(FItems.begin() + index);
        AddObject(QStringLiteral("Result"), object);
    }

    // The object of that name when it is a T (an engine object also when it descends from T);
    // null otherwise.
    template <class T>
    T* Object(const QString& name) const {
        const int index = IndexOf(name);
        if (index < 0) return nullptr;
        const TItem& item = FItems[static_cast<size_t>(index)];
        if (T* const* found = std::any_cast<T*>(&item.Object)) return *found;
        if constexpr (std::is_base_of_v<TrpCommunicator, T>)
            return item.Communicator ? dynamic_cast<T*>(item.Communicator) : nullptr;
        else
            return nullptr;
    }

private:
    struct TItem {
        QString Name;
        TrpVariant Value;
        TrpVariant* Reference = nullptr;
        std::any Object;
        TrpCommunicator* Communicator = nullptr; // the object, when it is an engine object
    };
    std::vector<TItem> FItems;
};
