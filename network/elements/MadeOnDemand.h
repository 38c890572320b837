#pragma once
// A part of an object that few objects of its kind need (the results a calculation leaves at a
// port), made when it is first written. Until then the object holds no more than a null
// pointer, and a read sees a default T: one object shared by every holder, never changed.
// Access through a const holder reads; access through a non-const one writes, and makes the
// part when it is missing. A part that was made stays until it is replaced or reset.

#include <memory>
#include <optional>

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

// An optional value kept out of line: a pointer's room in the object that holds it while
// empty (most of the time), with std::optional's ways of use.
template <class T>
class TBoxedOptional {
public:
    TBoxedOptional() = default;
    TBoxedOptional(const TBoxedOptional& other) : FValue(other ? std::make_unique<T>(*other) : nullptr) {}
    TBoxedOptional(TBoxedOptional&&) noexcept = default;
    TBoxedOptional& operator=(const TBoxedOptional& other) {
        if (this != &other) FValue = other ? std::make_unique<T>(*other) : nullptr;
        return *this;
    }
    TBoxedOptional& operator=(TBoxedOptional&&) noexcept = default;
    TBoxedOptional& operator=(T value) {
        FValue = std::make_unique<T>(std::move(value));
        return *this;
    }
    TBoxedOptional& operator=(std::optional<T> value) {
        FValue = value ? std::make_unique<T>(std::move(*value)) : nullptr;
        return *this;
    }

    bool has_value() const { return FValue != nullptr; }
    explicit operator bool() const { return has_value(); }
    operator std::optional<T>() const { return FValue ? std::optional<T>(*FValue) : std::nullopt; }
    const T& operator*() const { return *FValue; }
    T& operator*() { return *FValue; }
    const T* operator->() const { return FValue.get(); }
    T* operator->() { return FValue.get(); }
    void reset() { FValue.reset(); }

    friend bool operator==(const TBoxedOptional& a, const TBoxedOptional& b) {
        return a && b ? *a == *b : a.has_value() == b.has_value();
    }
    friend bool operator==(const TBoxedOptional& a, const T& b) { return a && *a == b; }

private:
    std::unique_ptr<T> FValue;
};
