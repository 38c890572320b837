#pragma once
// The built-in nations and currencies. Library files name the nation and the currency of their
// prices by code; these two fixed lists turn the codes into names, symbols and number patterns.
// Both lists are built once at start-up and never change.

#include <QString>

#include <memory>
#include <vector>

// A nation: its code as library files write it, and its English name.
class TNazione {
public:
    TNazione(QString code, QString name) : Code(std::move(code)), Name(std::move(name)) {}

    QString Code;
    QString Name;
};

// The 45 built-in nations in their fixed order. Codes are case-sensitive; "SE" stands twice,
// for Serbia and then for Sweden, and a look-up finds Serbia.
class TListNazione {
public:
    TListNazione();

    int Count() const { return static_cast<int>(FItems.size()); }
    // The nation at index 0..Count()-1; nullptr outside that range.
    const TNazione* Item(int index) const;
    // The first nation whose code equals code exactly; nullptr when there is none.
    const TNazione* FindByCode(const QString& code) const;

private:
    std::vector<std::unique_ptr<TNazione>> FItems;
};

// A currency with the two number patterns in which its amounts are shown and printed.
class TValuta {
public:
    // Highest number of decimals of a valid currency.
    static constexpr int MaxDecimals = 5;

    // An empty currency: empty texts, 0 decimals, empty patterns.
    TValuta() = default;
    // A currency with both patterns built from decimals.
    static std::unique_ptr<TValuta> CreateFromFields(const QString& code, const QString& symbol, int decimals,
                                                     const QString& name);

    // True when decimals lie in 0..MaxDecimals, code, name and symbol are not empty and both
    // patterns are the ones built from the decimals.
    bool IsValid() const;
    // A new currency with the same fields; the patterns are copied as they stand, not rebuilt.
    std::unique_ptr<TValuta> Clone() const;

    // "#,###,###,##0." followed by one "#" per decimal (optional digits).
    static QString BuildDisplayPattern(int decimals);
    // "#,###,###,##0." followed by one "0" per decimal (fixed digits).
    static QString BuildFixedPattern(int decimals);

    QString Code;
    QString Name;
    int Decimals = 0;
    // The symbol as text; "€" for the euro (the byte 128 in our cp1252 files).
    QString Symbol;
    QString DisplayPattern;
    QString FixedPattern;
};

// The five built-in currencies in their fixed order; the first one (EUR) is the default
// currency of the program.
class TListValuta {
public:
    TListValuta();

    int Count() const { return static_cast<int>(FItems.size()); }
    // The currency at index 0..Count()-1; nullptr outside that range.
    const TValuta* Item(int index) const;
    // The first currency whose code equals code exactly; nullptr when there is none.
    const TValuta* FindByCode(const QString& code) const;
    // The name of the currency with that code; empty for an unknown code.
    QString GetNameByCode(const QString& code) const;

private:
    std::vector<std::unique_ptr<TValuta>> FItems;
};
