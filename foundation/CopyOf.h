#pragma once
// TCopyOf<T>: a copy of a model object that is itself copied whenever it is copied. It holds the
// object by a unique_ptr and copies it through T::Clone(), so that a plain struct (a form's
// contract) can hold copies of model objects that are not copyable themselves (channel lists,
// channels, stage lists) and still be copied as a value. An empty TCopyOf holds nothing.

#include <memory>
#include <utility>

template <class T> class TCopyOf {
public:
    TCopyOf() = default;
    // A copy of object.
    explicit TCopyOf(const T& object) : FObject(object.Clone()) {}
    explicit TCopyOf(std::unique_ptr<T> object) : FObject(std::move(object)) {}
    TCopyOf(const TCopyOf& other) : FObject(other.FObject ? other.FObject->Clone() : nullptr) {}
    TCopyOf(TCopyOf&&) noexcept = default;
    TCopyOf& operator=(const TCopyOf& other) {
        if (this != &other) FObject = other.FObject ? other.FObject->Clone() : nullptr;
        return *this;
    }
    TCopyOf& operator=(TCopyOf&&) noexcept = default;

    explicit operator bool() const { return FObject != nullptr; }
    T* Get() const { return FObject.get(); }
    T& operator*() const { return *FObject; }
    T* operator->() const { return FObject.get(); }
    // Gives the object up; the copy is empty afterwards.
    std::unique_ptr<T> Release() { return std::move(FObject); }

private:
    std::unique_ptr<T> FObject;
};
