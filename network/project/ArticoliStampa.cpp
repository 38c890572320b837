/*
 * Turns bills of materials and drawn sheets into printable rows and writes such rows as a CSV
 * file. BuildPrintListWithSheet counts drawn and added quantities apart, merges the bare rows by
 * ComparePrintRows, lets TRowCompletion look up texts, prices, labels and groups, and then sorts
 * again, because completion fills fields that the order depends on. WriteCsv relies on that order:
 * it writes a caption whenever the group or label differs from the row before. The same comparison
 * thus decides which rows merge, how they are printed and where captions fall, so a change to it
 * affects all three.
 */
#include "ArticoliStampa.h"

#include "CatalogoCavi.h"
#include "CatalogoDispositivi.h"
#include "Cp1252.h"
#include "Formatting.h"
#include "Impostazioni.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "Progetto.h"
#include "SchedaArticolo.h"
#include "Utils.h"

#include <QFileInfo>
#include <algorithm>
#include <optional>

namespace {

// The pattern of the sheet, added and total quantities.
const QString QuantityPattern = QStringLiteral("###,###,###,##0.##");

// Fields of the CSV lines.
constexpr int CsvFields = 9;
// Without prices the title line has exactly its 7 titles, while the article rows below are still
// padded to CsvFields.
constexpr int CsvTitleFieldsWithoutPrices = 7;
// The place of the label in a line of the totals block.
constexpr int TotalsLabelField = 7;

// Captions and messages of the CSV lines.
constexpr int CaptionPhone1 = 86;
constexpr int CaptionPhone2 = 87;
constexpr int CaptionFax = 88;
constexpr int CaptionEMail = 89;
constexpr int CaptionTotalWithoutVat = 217;
constexpr int CaptionMakerProducts = 421;
constexpr int CaptionOtherProducts = 422;
constexpr int CaptionCustomProducts = 423;
constexpr int CaptionVat = 478;
constexpr int CaptionDiscountedTotal = 480;
constexpr int CaptionTotalWithVat = 481;
constexpr int CaptionDiscount = 482;
constexpr int MessageCode = 199;
constexpr int MessageArticle = 200;
constexpr int MessageDescription = 201;
constexpr int MessageMaker = 202;
constexpr int MessagePrice = 204;
constexpr int MessageAmount = 205;
constexpr int MessageTotalQuantity = 228;
constexpr int MessageSheetQuantity = 229;
constexpr int MessageAddedQuantity = 230;

// These three libraries count as one: their articles share the maker group, and ComparePrintRows
// does not tell them apart by library.
bool IsMakerLibrary(const QString& libraryId) {
    return libraryId == LibraryIds::MainCatalogue || libraryId == LibraryIds::Conversion ||
           libraryId == LibraryIds::Obsolete;
}

// QString::compare promises only the sign of its result; this brings it to -1, 0 or 1.
int Sign(int value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// The two texts compared code unit by code unit with A-Z in lower case, a text before those it
// begins; without making either text anew (the rows' sort compares each row many times).
int CompareLowered(const QString& a, const QString& b) {
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i)
        if (const char16_t x = LowerAZ(a[i]).unicode(), y = LowerAZ(b[i]).unicode(); x != y)
            return x < y ? -1 : 1;
    // Reached when the shorter text begins the longer one: "AB" against "abc" agrees on two units,
    // and 2 - 3 gives -1. Clamping before the conversion keeps a large difference from changing
    // sign in an int.
    return int(std::clamp<qsizetype>(a.size() - b.size(), -1, 1));
}

// Group 1 first, then 2, then 3; rows without a group last.
int GroupRank(uint8_t group) {
    // 256 is above what a uint8_t can hold, so no real group can rank after the rows without one.
    return group == prgNone ? 256 : group;
}

// ---- building -----------------------------------------------------------------------------

std::unique_ptr<TArticoloStampa> NewRow(uint8_t kind, const QString& code, const QString& libraryId) {
    auto row = std::make_unique<TArticoloStampa>();
    row->Kind = kind;
    row->Code = code;
    row->LibraryId = libraryId;
    return row;
}

// The unit price and the difference of the price kind, from P(k).
template <class TPrice> void SetPrices(TArticoloStampa& row, int priceKind, TPrice price) {
    // Two kinds are shown as a base price and what a second figure adds to it. If P(pkNetSelling)
    // is 80 and P(pkSellingCosts) is 95, the unit price is 80 and the difference 15. The unit
    // price must be set first, because the difference is taken from it.
    switch (priceKind) {
    case pkNetSelling:
        row.UnitPrice = price(pkNetSelling);
        row.Difference = price(pkSellingCosts) - row.UnitPrice;
        break;
    case pkPurchase:
        row.UnitPrice = price(pkPurchase);
        row.Difference = price(pkTotalCost) - row.UnitPrice;
        break;
    default:
        row.UnitPrice = price(priceKind);
        row.Difference = 0;
        break;
    }
}

// What completing the rows needs: the project, the frozen sheet whose prices apply (or none)
// and the price kind.
struct TRowCompletion {
    TProgetto& Project;
    const TBillSheet* Sheet;
    int PriceKind;

    // Completion works on the row in place and is meant for merged rows, so that each article is
    // looked up once. A kind other than these four leaves the row unchanged.
    void Complete(TArticoloStampa& row) const {
        switch (row.Kind) {
        case bkDeviceArticle:
            CompleteDevice(row);
            break;
        case bkCableArticle:
            CompleteCable(row);
            break;
        case bkAdditionalProduct:
            CompleteProduct(row);
            break;
        case bkLabour:
            CompleteLabour(row);
            break;
        default:
            break;
        }
    }

    // Serves device, cable and additional product alike; the type of the item selects the
    // GetItemPrice overload. It overwrites the maker field, so whatever a caller keeps there must
    // be read before.
    template <class TItem> void TakeItem(TArticoloStampa& row, TItem& item) const {
        row.Article = item.Article;
        row.Description = item.Description;
        row.ShortDescription = item.ShortDescription;
        row.Maker = item.Maker;
        SetPrices(row, PriceKind, [&](int kind) { return Project.GetItemPrice(Sheet, item, kind); });
    }

    static uint8_t LibraryGroup(const QString& libraryId) {
        return IsMakerLibrary(libraryId) ? prgMaker : prgOther;
    }

    // Either sign is enough: the library identifier written in the item, or the GUID of the
    // library it was found in, which may be nullptr.
    static bool InToolsLibrary(const TArticoloLibreria& item, const TLibreria* library) {
        return item.LibraryId == LibraryIds::Tools || (library && library->Guid == LibraryIds::Tools);
    }

    // A catalogue article's texts, prices, label (label() of the item's library) and group from
    // its item; an item that cannot be found (nullptr) leaves no texts and no price, a tool no
    // group either.
    template <class TItem, class TLabel>
    void CompleteArticle(TArticoloStampa& row, TItem* item, const TLibreria* library, bool tool,
                         TLabel label) const {
        // This must stand before the group is set: a tool returns with the group the row came
        // with, whereas a row without item goes on and gets its group from its library identifier.
        if (item && (tool || InToolsLibrary(*item, library))) return;
        row.Group = LibraryGroup(row.LibraryId);
        if (!item) return;
        TakeItem(row, *item);
        // Called only here, past both returns, because the callers' functions read item and
        // library without testing them.
        row.LibraryLabel = label();
    }

    void CompleteDevice(TArticoloStampa& row) const {
        TLibreria* library = nullptr;
        TDispositivoLibreria* item = nullptr;
        // Success is judged by item and not by the returned value, so item has to start as
        // nullptr.
        Project.FindDeviceItem(row.Code, row.LibraryId, true, library, item);
        // The project's own devices go without label.
        CompleteArticle(row, item, library, item && item->IsTool, [&] {
            return library == Project.ProjectLibrary() ? QString() : library->DeviceGroupNameOf(item->Code);
        });
    }

    void CompleteCable(TArticoloStampa& row) const {
        TLibreria* library = nullptr;
        TCavoLibreria* item = nullptr;
        Project.FindCableItem(row.Code, row.LibraryId, true, library, item);
        // Cables have no tool flag to pass, so only the library can mark one as a tool. Unlike
        // devices, cables found in the project's own library are asked for a group name too.
        CompleteArticle(row, item, library, false, [&] { return library->CableGroupNameOf(item->Code); });
    }

    // The identity of a custom product is in the maker field until the row is completed.
    void CompleteProduct(TArticoloStampa& row) const {
        const TProdottoAggiuntivo* product = Project.CustomProducts().FindAdditionalProduct(row.Maker);
        if (!product) return;
        row.Code = product->Code;
        // Replaces the identity in the maker field with the product's maker, so the look-up above
        // has to come first; a second completion of the row would search by the maker's name.
        TakeItem(row, *product);
    }

    void CompleteLabour(TArticoloStampa& row) const {
        const TManodopera* labour = Project.CustomProducts().FindLabour(row.Maker);
        if (!labour) return;
        row.Description = labour->Description;
        row.ShortDescription = labour->ShortDescription;
        SetPrices(row, PriceKind, [&](int kind) { return Project.GetItemPrice(Sheet, *labour, kind); });
    }
};

// ---- CSV ----------------------------------------------------------------------------------

// Each line break (CR LF, or a CR or LF alone) replaced by one space.
QString OnOneLine(const QString& text) {
    QString line = text;
    // The pair goes first: "A", CR, LF, "B" becomes "A B", while replacing CR and LF singly from
    // the start would leave two spaces.
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

// Writes fields as one line: each between double quotes with its inner double quotes doubled,
// separated by the separator, ended by CR LF.
void WriteCsvLine(TStream& stream, const TCsvFormat& format, const QStringList& fields) {
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) line += format.Separator;
        // Quotes are doubled in a copy, since replace changes the string it is called on. The
        // field 5" pipe is written as "5"" pipe".
        line += QLatin1Char('"') + QString(fields[i]).replace(QLatin1String("\""), QLatin1String("\"\"")) +
                QLatin1Char('"');
    }
    line += QLatin1String("\r\n");
    const QByteArray bytes = Cp1252::Encode(line);
    stream.WriteBuffer(bytes.constData(), bytes.size());
}

// The fields, then empty fields up to count.
QStringList Padded(QStringList fields, int count = CsvFields) {
    // Only fills up: a list already longer than count is returned whole, not cut.
    while (fields.size() < count)
        fields.append(QString());
    return fields;
}

// A line of the totals block: empty fields, then the label and the value.
void WriteTotalsLine(TStream& stream, const TCsvFormat& format, const QString& label, double value) {
    // Seven empty fields put the label at index 7 and the value at index 8, under the unit price
    // and the amount of the article rows, which makes nine fields in all.
    QStringList fields = Padded({}, TotalsLabelField);
    fields << label << FormatFloat(format.MoneyPattern, value);
    WriteCsvLine(stream, format, fields);
}

QString GroupCaption(uint8_t group) {
    switch (group) {
    case prgMaker:
        return CaptionText(CaptionMakerProducts);
    case prgOther:
        return CaptionText(CaptionOtherProducts);
    // Takes the custom products and any other value; WriteCsv does not ask for a caption when the
    // group is prgNone.
    default:
        return CaptionText(CaptionCustomProducts);
    }
}

void WriteHeader(TStream& stream, const TCsvFormat& format, const TProgetto& project, bool withPrices) {
    // The company texts of the settings; empty without settings.
    const auto company = [](QString TImpostazioniGenerali::*text) {
        return Impostazioni ? Impostazioni->*text : QString();
    };
    const auto contact = [&](int caption, QString TImpostazioniGenerali::*text) {
        return CaptionText(caption) + QLatin1Char(' ') + company(text);
    };
    // The order is the layout of the file's head. An empty list becomes a line of nine empty
    // quoted fields. With these 11 lines, the titles and one more empty line, the rows start at
    // the 14th record.
    const QStringList lines[] = {
        {},
        {},
        {company(&TImpostazioniGenerali::Imprise)},
        {OnOneLine(company(&TImpostazioniGenerali::Address))},
        {contact(CaptionPhone1, &TImpostazioniGenerali::Contact1)},
        {contact(CaptionPhone2, &TImpostazioniGenerali::Contact2)},
        {contact(CaptionFax, &TImpostazioniGenerali::Contact3)},
        {contact(CaptionEMail, &TImpostazioniGenerali::Contact4)},
        {},
        {},
        {project.Description},
    };
    for (const QStringList& line : lines)
        WriteCsvLine(stream, format, Padded(line));
    QStringList titles{MessageText(MessageCode),          MessageText(MessageArticle),
                       MessageText(MessageDescription),   MessageText(MessageMaker),
                       MessageText(MessageSheetQuantity), MessageText(MessageAddedQuantity),
                       MessageText(MessageTotalQuantity)};
    if (withPrices) titles << MessageText(MessagePrice) << MessageText(MessageAmount);
    WriteCsvLine(stream, format, Padded(titles, withPrices ? CsvFields : CsvTitleFieldsWithoutPrices));
    WriteCsvLine(stream, format, Padded({}));
}

// The total, then the discount and the VAT asked for, each with its new total.
void WriteTotals(TStream& stream, const TCsvFormat& format, const TProgetto& project, double total,
                 int vatMode, int discountMode, double discountValue) {
    // A bare CR LF, unlike the empty lines of the header, which carry nine quoted fields.
    const QByteArray emptyLine("\r\n");
    stream.WriteBuffer(emptyLine.constData(), emptyLine.size());
    WriteTotalsLine(stream, format, CaptionText(CaptionTotalWithoutVat), total);
    // Mode 1 takes discountValue as a percentage, mode 2 as an amount, and any other mode writes
    // no discount. With a total of 200 and a value of 10, mode 1 gives -20 and a new total of 180,
    // mode 2 gives -10 and 190.
    if (discountMode == 1 || discountMode == 2) {
        QString label = CaptionText(CaptionDiscount) + QLatin1Char(' ') + FormatUserNumberText(discountValue);
        double discount = -discountValue;
        if (discountMode == 1) {
            discount = -discountValue * total / 100;
            label += QLatin1Char('%');
        }
        // The discount line shows a negative figure, so it is added. This has to follow the
        // percentage, which is taken from the undiscounted total.
        total += discount;
        WriteTotalsLine(stream, format, label, discount);
        WriteTotalsLine(stream, format, CaptionText(CaptionDiscountedTotal), total);
    }
    // VAT is reckoned on the total after the discount: 180 at a rate of 22 gives 39.6 and a final
    // 219.6. Modes 1 and 2 choose between the project's two rates; any other mode adds no VAT.
    if (vatMode == 1 || vatMode == 2) {
        const double rate = vatMode == 1 ? project.Financial.VatRate1 : project.Financial.VatRate2;
        const double vat = total * rate / 100;
        total += vat;
        WriteTotalsLine(
            stream, format,
            CaptionText(CaptionVat) + QLatin1Char(' ') + FormatUserNumberText(rate) + QLatin1Char('%'), vat);
        WriteTotalsLine(stream, format, CaptionText(CaptionTotalWithVat), total);
    }
}

} // namespace

// The fixed pattern of the currency of the installed main catalogue; the program's default
// currency's when there is none or its currency is unknown.
QString MoneyPatternOf(const TProgetto& project) {
    const TListValuta currencies;
    // The pattern is returned as a copy, because the currency it is read from goes away with the
    // local list.
    return CatalogueCurrency(project.Libraries(), currencies).FixedPattern;
}

// ---------------------------------------------------------------------------------------------
// Rows

double TArticoloStampa::WriteCsvRow(bool withPrices, bool longDescriptions, const TCsvFormat& format,
                                    TStream& stream) const {
    // The amount is returned unrounded, so the total that WriteCsv sums can differ slightly from
    // the sum of the printed figures. Without prices it is 0.
    const double amount = withPrices ? UnitPrice * TotalQuantity : 0.0;
    QStringList fields{Code,
                       Article,
                       longDescriptions ? OnOneLine(Description) : ShortDescription,
                       Maker,
                       FormatFloat(QuantityPattern, SheetQuantity),
                       FormatFloat(QuantityPattern, AddedQuantity),
                       FormatFloat(QuantityPattern, TotalQuantity)};
    if (withPrices)
        fields << FormatFloat(format.MoneyPattern, UnitPrice) << FormatFloat(format.MoneyPattern, amount);
    WriteCsvLine(stream, format, Padded(fields));
    return amount;
}

// Orders by group, library, label, texts and unit price. Quantities, Kind and Difference take no
// part, so rows differing only in those are equal to MergePrintRows. A missing row gives 1 on
// either side, which is no valid order for sorting, so lists to be sorted must hold no null rows.
int ComparePrintRows(const TArticoloStampa* a, const TArticoloStampa* b) {
    if (!a || !b) return 1;
    if (a->Group != b->Group) return GroupRank(a->Group) < GroupRank(b->Group) ? -1 : 1;
    const bool makerA = IsMakerLibrary(a->LibraryId);
    const bool makerB = IsMakerLibrary(b->LibraryId);
    // Two maker libraries pass as equal here even when their identifiers differ, so their articles
    // are mixed and ordered by label and code. Otherwise a maker library comes before the others,
    // and those follow by identifier.
    if (a->LibraryId != b->LibraryId && !(makerA && makerB)) {
        if (makerA != makerB) return makerA ? -1 : 1;
        return Sign(QString::compare(a->LibraryId, b->LibraryId, Qt::CaseSensitive));
    }
    if (const int byLabel = Sign(QString::compare(a->LibraryLabel, b->LibraryLabel, Qt::CaseSensitive)))
        return byLabel;
    // These fields are compared without regard to the case of A-Z, while label and library above
    // are case-sensitive. The first field that differs decides.
    for (const auto field : {&TArticoloStampa::Code, &TArticoloStampa::Article, &TArticoloStampa::Description,
                             &TArticoloStampa::ShortDescription, &TArticoloStampa::Maker})
        if (const int byField = CompareLowered(a->*field, b->*field)) return byField;
    // Rows alike in everything else but priced differently stay apart.
    if (a->UnitPrice != b->UnitPrice) return a->UnitPrice < b->UnitPrice ? -1 : 1;
    return 0;
}

void TListArticoliStampa::Sort() {
    // The stable sort keeps equal rows in the order they were added, which settles which of them
    // MergePrintRows takes as the first of a run.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const auto& a, const auto& b) { return ComparePrintRows(a.get(), b.get()) < 0; });
}

bool TListArticoliStampa::HasZeroPrice() const {
    // The comparison is exact, so a price of 0.001 does not count as zero. The quantity is not
    // considered, and an empty list gives false.
    return std::any_of(FItems.begin(), FItems.end(), [](const auto& row) { return row->UnitPrice == 0; });
}

double TListArticoliStampa::GetTotal() const {
    double total = 0;
    for (const auto& row : FItems)
        total += row->TotalQuantity * row->UnitPrice;
    return total;
}

std::unique_ptr<TListArticoliStampa> MergePrintRows(TListArticoliStampa& rows) {
    // Equal rows must be neighbours for the single pass below. The caller's list is left
    // reordered, but its rows keep their quantities, since only clones are added up.
    rows.Sort();
    auto merged = std::make_unique<TListArticoliStampa>();
    TArticoloStampa* run = nullptr;
    for (const auto& row : rows) {
        // A row drawn 3 times and an equal one added twice, (3, 0) and (0, 2), become one row with
        // 3 and 2. Texts and library stay those of the first row of the run.
        if (run && ComparePrintRows(run, row.get()) == 0) {
            run->SheetQuantity += row->SheetQuantity;
            run->AddedQuantity += row->AddedQuantity;
        } else {
            run = &merged->Add(row->Clone());
        }
        // Set after each row and not only on a merge, so a row that stands alone gets its total
        // too.
        run->TotalQuantity = run->SheetQuantity + run->AddedQuantity;
    }
    return merged;
}

std::unique_ptr<TListArticoliStampa> BuildPrintListWithSheet(const TListaMateriali& bill,
                                                             const TBillSheet* sheet, int priceKind,
                                                             const std::vector<const TListaMateriali*>& bills,
                                                             const std::vector<const TBillSheet*>& sheets,
                                                             TProgetto& project) {
    // The bill's own counting: what the sheets show, and what the bills add.
    TListaMateriali drawn;
    drawn.CollectTotals(project, sheets, {});
    std::vector<const TListaMateriali*> allBills = bills;
    // The node's own bill joins the further ones here, so bills must not contain it already, or
    // its entries would count twice.
    allBills.push_back(&bill);
    TListaMateriali added;
    added.CollectTotals(project, {}, allBills);

    TListArticoliStampa rows;
    for (const auto& article : drawn.SideArticles())
        rows.Add(NewRow(article->Kind, article->Code, article->LibraryId)).SheetQuantity = article->Quantity;
    // Tools are left out here because CollectTotals copies the entries of the bills unfiltered;
    // for the drawn articles it has already skipped them.
    for (const auto& article : added.SideArticles())
        if (article->LibraryId != LibraryIds::Tools)
            rows.Add(NewRow(article->Kind, article->Code, article->LibraryId)).AddedQuantity =
                article->Quantity;
    for (const auto& product : added.SideCustomProducts()) {
        TArticoloStampa& row = rows.Add(NewRow(product->Kind, QString(), QString()));
        // The identity is all that tells custom rows apart at this stage, as code and library are
        // empty; without it the merge would join them all. CompleteProduct and CompleteLabour
        // search by it later.
        row.Maker = product->Identity;
        row.AddedQuantity = product->Quantity;
        // Set here because completion gives a group to catalogue articles only.
        row.Group = prgCustom;
    }

    // Merging comes before completion, while the rows carry little more than code and library or
    // identity, so the look-ups run once per merged row.
    std::unique_ptr<TListArticoliStampa> merged = MergePrintRows(rows);
    const TRowCompletion completion{project, sheet, priceKind};
    for (const auto& row : *merged)
        completion.Complete(*row);
    // The first sort ran without labels, texts and prices, so the final order exists only after
    // this one. Rows are not merged again, even if completion has made two of them alike.
    merged->Sort();
    return merged;
}

std::unique_ptr<TListArticoliStampa> BuildPrintList(const TListaMateriali& bill, TProgetto& project,
                                                    int priceKind,
                                                    const std::vector<const TListaMateriali*>& bills,
                                                    const std::vector<const TBillSheet*>& sheets) {
    // With nullptr as the sheet the prices are the project's, not those of a frozen sheet.
    return BuildPrintListWithSheet(bill, nullptr, priceKind, bills, sheets, project);
}

// ---------------------------------------------------------------------------------------------
// CSV export

QString WithCsvExtension(const QString& fileName) {
    // Whatever follows the last dot counts as an extension, so "rows.v2" is returned unchanged and
    // only a name like "rows" gets the default one.
    if (!QFileInfo(fileName).suffix().isEmpty()) return fileName;
    return fileName + QLatin1Char('.') + CsvDefaultExtension;
}

QChar CsvListSeparator() {
    // Where the decimal sign is a comma the fields are separated by semicolons, so the separator
    // never equals the decimal sign of the figures.
    return CurrentFormatSettings().DecimalSeparator == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
}

void WriteCsv(const TListArticoliStampa& rows, int vatMode, int discountMode, const TProgetto& project,
              const QString& fileName, bool longDescriptions, bool withPrices, double discountValue) {
    const TCsvFormat format{CsvListSeparator(), MoneyPatternOf(project)};
    TMemoryStream text;
    WriteHeader(text, format, project, withPrices);
    double total = 0;
    bool first = true;
    uint8_t group = prgNone;
    // The label last written; none at the start of a group, so that its first label counts.
    std::optional<QString> label;
    for (const auto& row : rows) {
        // Only neighbours are compared, so the rows must come sorted; in an unsorted list the same
        // caption would be written several times.
        if (first || row->Group != group) {
            first = false;
            group = row->Group;
            label.reset();
            if (group != prgNone) WriteCsvLine(text, format, Padded({GroupCaption(group)}));
        }
        if (label != row->LibraryLabel) {
            label = row->LibraryLabel;
            // An empty label is remembered but writes no line. Within one group the labels "",
            // "A", "A", "B" give two label lines, one before the first "A" and one before "B".
            if (!label->isEmpty()) WriteCsvLine(text, format, Padded({*label}));
        }
        total += row->WriteCsvRow(withPrices, longDescriptions, format, text);
    }
    if (withPrices) WriteTotals(text, format, project, total, vatMode, discountMode, discountValue);

    // The file is opened only when the whole text is ready, so an exception while composing it
    // leaves an existing file of that name as it was.
    TFileStream file(fileName, TFileStream::TMode::Create);
    file.WriteBuffer(text.Memory(), text.Size());
    file.Commit();
}
