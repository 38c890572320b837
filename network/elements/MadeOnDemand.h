#pragma once
// A part of an object that few objects of its kind need (the results a calculation leaves at a
// port), made when it is first written. Until then the object holds no more than a null
// pointer, and a read sees a default T: one object shared by every holder, never changed.
// Reads and writes are named apart: a read (Read, or * and -> on any holder) never makes the
// part; Write makes it when it is missing. A part that was made stays until it is replaced or
// reset.

#include <memory>
#include <optional>
#include <utility>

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
    const T& Read() const { return FMade ? *FMade : Default(); }
    const T& operator*() const { return Read(); }
    const T* operator->() const { return &Read(); }
    const T* get() const { return &Read(); }

    // Writing: the part, made when missing.
    T& Write() {
        if (!FMade) FMade = std::make_unique<T>();
        return *FMade;
    }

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

// A container that stays empty in most objects holding one, kept out of line: a pointer's room
// while it is empty. Reads of an empty one see an empty container; the first change makes it,
// and emptying it (clear, or an empty container assigned) frees it.
template <class C>
class TOutOfLine {
public:
    TOutOfLine() = default;
    TOutOfLine(const TOutOfLine&) = delete;
    TOutOfLine& operator=(const TOutOfLine&) = delete;
    TOutOfLine(TOutOfLine&&) noexcept = default;
    TOutOfLine& operator=(TOutOfLine&&) noexcept = default;
    TOutOfLine& operator=(C&& items) {
        FItems = items.empty() ? nullptr : std::make_unique<C>(std::move(items));
        return *this;
    }

    const C& Read() const { return FItems ? *FItems : Empty(); }
    operator const C&() const { return Read(); }
    C& Write() {
        if (!FItems) FItems = std::make_unique<C>();
        return *FItems;
    }

    auto size() const { return Read().size(); }
    bool empty() const { return Read().empty(); }
    auto begin() const { return Read().begin(); }
    auto end() const { return Read().end(); }
    decltype(auto) front() const { return Read().front(); }
    decltype(auto) back() const { return Read().back(); }
    template <class I> decltype(auto) operator[](I index) const { return Read()[index]; }
    template <class I> decltype(auto) operator[](I index) { return Write()[index]; }
    template <class V> void push_back(V&& value) { Write().push_back(std::forward<V>(value)); }
    template <class V> void append(V&& value) { Write().append(std::forward<V>(value)); }
    void clear() { FItems.reset(); }

private:
    static const C& Empty() {
        static const C empty;
        return empty;
    }
    std::unique_ptr<C> FItems;
};
