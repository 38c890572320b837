#pragma once
// The printable article list of a bill of materials or a quote: one row (TArticoloStampa) per
// distinct article of a scope - the whole project, a sheet group or a sheet - with the quantity
// counted on the sheets, the quantity added by hand in the bills, their total, the article's
// texts and a unit price of a chosen price kind; and its export as a CSV file.
//
// Rows are built from a node's bill of materials, the bills below it and its sheets
// (BuildPrintList; BuildPrintListWithSheet where a frozen sheet's own prices apply), merged
// article by article and ordered with ComparePrintRows: the maker's products first, then
// those of other libraries, then the additional products and labour items.
//
// The counting is the bill of materials' (TListaMateriali::CollectTotals): devices that are
// not NotInBillOfMaterials and valid cables (metres; a length never entered counts 0), both
// times their sheet's quantity multiplier, and the entries of the bills times their node's
// multiplier; nothing of the tools library; no connectors fitted at cable ends.
//
// A row whose article no longer resolves (a catalogue item gone, a custom product deleted from
// the project) keeps the code or identity it was counted under, has no texts, a price of 0 and
// stays in its group (by library for catalogue articles, 3 for custom products).

#include "ListaMateriali.h"
#include "Stream.h"

#include <QChar>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TProgetto;

// The groups of the rows, in the order in which the list shows them (group 0 last).
enum TPrintRowGroup : uint8_t {
    prgNone = 0,   // a tool item: no texts, no price
    prgMaker = 1,  // the maker's libraries: main catalogue, conversion, withdrawn articles
    prgOther = 2,  // any other library, the project's own included
    prgCustom = 3, // additional products and labour items
};

// How the lines of a CSV file are written: the field separator and the number pattern of
// the money values.
struct TCsvFormat {
    QChar Separator = QLatin1Char(',');
    QString MoneyPattern;
};

class TArticoloStampa {
public:
    uint8_t Group = prgNone;
    // The name of the library's top-level group that holds the article; empty for custom
    // products and for devices of the project's own library.
    QString LibraryLabel;
    QString Code;
    QString Article;
    QString Description; // may hold line breaks
    QString ShortDescription;
    // The maker; for custom products while the list is built (and for labour items in the
    // finished list) the item's identity.
    QString Maker;
    double TotalQuantity = 0; // SheetQuantity + AddedQuantity
    double SheetQuantity = 0; // pieces or metres counted on the sheets
    double AddedQuantity = 0; // added by hand in the bills of materials
    double UnitPrice = 0;     // of the chosen price kind
    // A second price figure minus the unit price for price kinds 5 and 6; 0 otherwise.
    double Difference = 0;
    QString LibraryId; // empty for custom products
    uint8_t Kind = 0;  // TBillKind

    std::unique_ptr<TArticoloStampa> Clone() const { return std::make_unique<TArticoloStampa>(*this); }

    // The article line: code, article, description (with longDescriptions the long description
    // on one line, else the short description), maker, sheet, added and total quantity, and
    // with prices the unit price and the amount; without prices two empty fields in their
    // place. Returns the amount (unit price x total quantity; 0 without prices).
    double WriteCsvRow(bool withPrices, bool longDescriptions, const TCsvFormat& format,
                       TStream& stream) const;
};

// -1, 0 or 1. 1 when either row is missing. Groups in the order 1, 2, 3, 0. In one group: rows
// of the same library (the maker's libraries counting as one) by library label (exact), then
// code, article, description, short description and maker with A-Z in lower case, then unit
// price; otherwise the maker's libraries first, other libraries by their GUID text.
int ComparePrintRows(const TArticoloStampa* a, const TArticoloStampa* b);

// Printable rows; owns them.
class TListArticoliStampa {
public:
    TListArticoliStampa() = default;
    TListArticoliStampa(const TListArticoliStampa&) = delete;
    TListArticoliStampa& operator=(const TListArticoliStampa&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    TArticoloStampa& Item(int index) const { return *FItems.at(static_cast<size_t>(index)); }
    TArticoloStampa& Add(std::unique_ptr<TArticoloStampa> row) {
        return *FItems.emplace_back(std::move(row));
    }
    // Orders the rows with ComparePrintRows; equal rows keep their order.
    void Sort();

    // True when some row's unit price is exactly 0.
    bool HasZeroPrice() const;
    // Σ total quantity x unit price.
    double GetTotal() const;

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<std::unique_ptr<TArticoloStampa>> FItems;
};

// Sorts rows (Sort) and returns a new list with one copy per run of rows that compare equal:
// the run's first row with the sheet and added quantities of the run summed and their sum as
// total quantity. The rows of the given list are not taken over.
std::unique_ptr<TListArticoliStampa> MergePrintRows(TListArticoliStampa& rows);

// The printable rows of a node: the articles drawn on sheets, the entries of the further bills
// and of the node's own bill, merged, completed from their catalogue items (the project's
// library first) or from the project's custom products, priced with the price kind (1-6;
// TPriceKind) and sorted. sheet, when given, is a frozen sheet whose own prices apply.
std::unique_ptr<TListArticoliStampa> BuildPrintListWithSheet(const TListaMateriali& bill,
                                                             const TBillSheet* sheet, int priceKind,
                                                             const std::vector<const TListaMateriali*>& bills,
                                                             const std::vector<const TBillSheet*>& sheets,
                                                             TProgetto& project);
// The same priced by the project's prices.
std::unique_ptr<TListArticoliStampa> BuildPrintList(const TListaMateriali& bill, TProgetto& project,
                                                    int priceKind,
                                                    const std::vector<const TListaMateriali*>& bills,
                                                    const std::vector<const TBillSheet*>& sheets);

// ---- CSV export

// The extension a CSV file takes when its name has none.
inline const QString CsvDefaultExtension = QStringLiteral("csv");
// The file name with "." + CsvDefaultExtension appended when its last part has no extension.
QString WithCsvExtension(const QString& fileName);

// The separator of the user's lists: ";" where numbers are written with a decimal comma, ","
// otherwise.
QChar CsvListSeparator();
// The fixed number pattern of the currency of the installed main catalogue (its decimals), in
// which money is written; the program's default currency's when there is none or its currency
// is unknown.
QString MoneyPatternOf(const TProgetto& project);

// Writes the rows as a CSV file, created or replaced in one piece (an old file stays whole
// when writing fails; EOndaError then). Every field stands between double quotes, a double
// quote inside it doubled; fields are separated by CsvListSeparator(); lines end in CR LF; the
// text is Windows-1252. The lines: the company texts of the settings, the project's
// description, the column titles, then per row its group line when the group changes (none
// for group 0), its library label line when the label changes, and its article line; with
// prices the total, then the discount (discountMode 1: discountValue percent, 2: an amount)
// and the VAT (vatMode 1: the project's VAT rate 1, 2: rate 2) with their totals. Money values
// take the fixed pattern of the currency of the installed main catalogue.
void WriteCsv(const TListArticoliStampa& rows, int vatMode, int discountMode, const TProgetto& project,
              const QString& fileName, bool longDescriptions, bool withPrices, double discountValue);
