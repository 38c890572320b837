#pragma once
// The fields of a form contract, offered by name to a visitor: each contract lists its fields
// once (TFormData::VisitFields), and whatever reads or writes contracts as a whole - the
// developer tool's JSON data, the tests that script a form's answer from data - goes through
// that list instead of naming the fields again.
//
// A visit either writes the fields out (the visitor takes each value) or reads them in (the
// visitor sets each value it holds and leaves the others alone). Nested records are objects,
// lists of records are lists; a value the visitor cannot take is refused through Fail.

#include "OndaError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TFormFields {
public:
    virtual ~TFormFields() = default;

    // True when the visit sets the fields from the visitor's source.
    virtual bool Reading() const = 0;
    // Reading: whether the source holds the field. Writing: true.
    virtual bool Has(const char* name) const = 0;

    virtual void Field(const char* name, bool& value) = 0;
    virtual void Field(const char* name, int& value) = 0;
    virtual void Field(const char* name, double& value) = 0;
    virtual void Field(const char* name, QString& value) = 0;
    virtual void Field(const char* name, QStringList& value) = 0;
    virtual void Field(const char* name, QByteArray& value) = 0;
    // A nested record, its fields visited by fields. Reading, a record the source lacks is
    // not visited.
    virtual void Object(const char* name, const std::function<void(TFormFields&)>& fields) = 0;
    // A list of records. Writing: item is called for the records 0 .. count - 1. Reading: item
    // is called once per record the source holds, with the index the record takes when it is
    // appended to a list of count records; the callee appends it.
    virtual void List(const char* name, qsizetype count,
                      const std::function<void(TFormFields&, qsizetype)>& item) = 0;

    // Refuses the value of the field read: EOndaError naming the field and what it must be.
    [[noreturn]] void Fail(const char* name, const char* expected) const {
        throw EOndaError(QStringLiteral("%1: \"%2\" must be %3")
                             .arg(Where(), QLatin1String(name), QLatin1String(expected)));
    }

protected:
    // Where the visit stands, for messages: the form and the path of records to the field.
    virtual QString Where() const = 0;
};

// A nested record visited by fields (a function of the visitor and the record).
template <class T, class TVisit> void VisitObject(TFormFields& f, const char* name, T& record, TVisit fields) {
    f.Object(name, [&](TFormFields& inner) { fields(inner, record); });
}

// A list of records kept in a vector: read anew when the source holds it, else left alone.
template <class T, class TVisit>
void VisitRecords(TFormFields& f, const char* name, std::vector<T>& list, TVisit fields) {
    if (f.Reading() && f.Has(name)) list.clear();
    f.List(name, qsizetype(list.size()), [&](TFormFields& inner, qsizetype i) {
        if (f.Reading()) list.emplace_back();
        fields(inner, list[size_t(i)]);
    });
}
