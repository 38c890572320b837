#pragma once
// A part of an object that few objects of its kind need (the results a calculation leaves at a
// port), made when it is first written. Until then the object holds no more than a null
// pointer, and a read sees a default T: one object shared by every holder, never changed.
// Access through a const holder reads; access through a non-const one writes, and makes the
// part when it is missing. A part that was made stays until it is replaced or reset.

#include <memory>

template <class T>
class TMadeOnDemand {
public:
    TMadeOnDemand() = default;
    TMadeOnDemand(std::unique_ptr<T> made) : FMade(std::move(made)) {}
    TMadeOnDemand(const TMadeOnDemand&) = delete;
    TMadeOnDemand& operator=(const TMadeOnDemand&) = delete;
    TMadeOnDemand& operator=(std::unique_ptr<T> made) {
        FMade = std::move(made);
        return *this;
    }

    // Whether the part was made.
    explicit operator bool() const { return FMade != nullptr; }
    bool Made() const { return FMade != nullptr; }

    // Reading: the part, or the shared default while none was made (never null).
    const T& operator*() const { return FMade ? *FMade : Default(); }
    const T* operator->() const { return &**this; }
    const T* get() const { return &**this; }

    // Writing: the part, made when missing.
    T& operator*() {
        if (!FMade) FMade = std::make_unique<T>();
        return *FMade;
    }
    T* operator->() { return &**this; }

    // Back to no part.
    void reset() { FMade.reset(); }

    // The shared default a holder without its part reads.
    static const T& Default() {
        static const T value;
        return value;
    }

private:
    std::unique_ptr<T> FMade;
};
