/*
 * Turns a schema file of the older product into a new sheet of the project. The two match
 * functions pair each old catalogue code with an item of the conversion or the main library, and
 * Convert then reads the whole file into records before it builds figures from them. Devices,
 * nodes, segments and cables are built in that order, because each stage uses pointers the earlier
 * ones left in the records. Links and text owners address FObjects by index, so its order must
 * stay as read. Failures travel as exceptions to Convert, which shows one refusal and deletes the
 * sheet.
 */
#include "Qmcad1.h"

#include "Amplificatori.h"
#include "CatalogoCavi.h"
#include "CatalogoDispositivi.h"
#include "CavoEdit.h"
#include "Foglio.h"
#include "Formatting.h"
#include "GruppoFogli.h"
#include "Impostazioni.h"
#include "JCad.h"
#include "Libreria.h"
#include "Localizzazione.h"
#include "PCFreeFigures.h"
#include "QuantityLimits.h"
#include "Sorgenti.h"
#include "Stadi.h"
#include "Utils.h"

#include <array>
#include <cmath>

namespace {

// A failure of the conversion. Its cause is what the user was told of it already (a warning
// naming a code), told again under message 129; empty for the faults of a path or a port that
// the user is not shown.
class EQmcFailure : public EOndaError {
public:
    explicit EQmcFailure(int message, QString cause = QString())
        : EOndaError(MessageText(message)), Cause(std::move(cause)) {}
    QString Cause;
};

// A number of the schema that the program takes nowhere (a quantity or a length beyond what
// the forms take): the conversion ends, the message naming the item and the field.
class EQmcValue : public EOndaError {
public:
    // The value is shown with six significant digits, so 1234567 reads "1.23457e+06" in the
    // message.
    EQmcValue(const QString& item, const QString& field, double value)
        : EOndaError(QStringLiteral("%1: the %2 %3 is not one the program takes")
                         .arg(item, field, QString::number(value, 'g', 6))) {}
};

// A quantity of the bill of materials, as the bill's form takes it.
void CheckQuantity(const QString& item, double quantity) {
    if (!IsBillQuantity(quantity)) throw EQmcValue(item, QStringLiteral("quantity"), quantity);
}

// A warning with an OK button.
void Warn(const QString& text) {
    UIServices().MessageBox(TMsgKind::Warning, QString(), text, TMsgButtons::Ok);
}

// The message with "<ARTICOLO>" replaced by the code.
QString TextWithCode(int message, const QString& code) {
    return ReplaceAllText(MessageText(message), QStringLiteral("<ARTICOLO>"), code);
}

// The warning with the code, and the end of the conversion.
[[noreturn]] void FailWithCode(int message, const QString& code) {
    const QString text = TextWithCode(message, code);
    Warn(text);
    throw EQmcFailure(message, text);
}

// The frequencies (MHz) of a source's channel slots, pieces 1 to 12 of its parameters.
constexpr std::array<double, 12> SlotFrequencies{10, 47, 68, 174, 230, 470, 600, 862, 950, 1350, 1750, 2150};

// The most segments a cable path may run through.
constexpr int MaxPathSteps = 200;

// The older product's turns 0, 1, 2, 3 counted the other way.
uint8_t QuarterTurnsOf(int32_t rotation) {
    // The remainder brings an unturned record back into range: 0 gives 4 % 4 = 0, while 1 gives 3,
    // 2 stays 2 and 3 gives 1.
    return uint8_t((4 - rotation) % 4);
}
uint8_t MirrorOf(const QString& mirror) {
    // Just the exact text "tr" counts as mirrored; an empty text or "fa" gives 0, which callers
    // also use as a yes or no.
    return mirror == QLatin1String("tr") ? 4 : 0;
}

// The font of a text record: its name and size, black, the older product's style bits (4 bold,
// 2 italic, 1 underline) as ours.
TFontSpec FontOf(const TTextQmcad1& text) {
    TFontSpec font;
    font.Name = text.FontName;
    // The size stays in points here, as the labels take it. CreateTexts replaces it with a text
    // height for the free texts.
    font.Size = text.FontSize;
    font.Color = 0;
    font.Style = ((text.Style & 4) ? TFontSpec::Bold : 0) | ((text.Style & 2) ? TFontSpec::Italic : 0) |
                 ((text.Style & 1) ? TFontSpec::Underline : 0);
    return font;
}

// Moves the figure so that the top-left corner of its extent comes to (x, y).
void MoveTopLeftTo(TFigure& figure, int32_t x, int32_t y) {
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    figure.GetExtent(maxX, maxY, minX, minY);
    // The smallest x and y of the extent count as the top-left corner. A figure whose extent
    // starts at (30, 60), sent to (90, 60), is shifted by (60, 0).
    figure.MoveBy(x - minX, y - minY);
}

// The centre of the figure's extent, each half rounded to the nearest integer.
TPoint CentreOf(TFigure& figure) {
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    figure.GetExtent(maxX, maxY, minX, minY);
    // Half the width is added to the low edge, so the centre stays relative to minX and minY.
    // Exact halves go to the even integer in the default rounding mode: an extent from 10 to 15
    // gives 10 + 2 = 12, one from 10 to 17 gives 10 + 4 = 14. The subtraction is done in double,
    // so a wide extent cannot overflow an int32_t.
    return {minX + int32_t(std::nearbyint((double(maxX) - minX) / 2)),
            minY + int32_t(std::nearbyint((double(maxY) - minY) / 2))};
}

std::array<int, 8> CountKinds(const TListPC& points) {
    // One counter for each of the kinds 0 to 7. A point of a higher kind is left out, which keeps
    // the index inside the array.
    std::array<int, 8> counts{};
    for (int i = 0; i < points.Count(); ++i)
        if (points.Item(i).Kind < counts.size()) ++counts[points.Item(i).Kind];
    return counts;
}

bool IsPassiveItem(const TDispositivoLibreria& item) {
    // The casts are on pointers, so an item of another class gives null rather than an exception.
    // QmcMapPortIndex loosens its comparison of port kinds when both items pass this test.
    return dynamic_cast<const TDerivatoreLibreria*>(&item) || dynamic_cast<const TPartitoreLibreria*>(&item) ||
           dynamic_cast<const TTerminatoreLibreria*>(&item);
}

// The point kinds of the catalogue's ports.
enum : uint8_t { pkIngresso = 1, pkUscita = 2, pkUscitaUtente = 3, pkInOut = 7 };

} // namespace

// ---------------------------------------------------------------------------------------------
// Matching

bool QmcSamePortShape(const TDispositivoLibreria& c, const TDispositivoLibreria& m) {
    // c is the conversion library's item and m the main library's. The test is not symmetrical:
    // the outlet exception below looks at m alone.
    const std::array<int, 8> kc = CountKinds(*c.PointDefs);
    const std::array<int, 8> km = CountKinds(*m.PointDefs);
    // Two items without points match at once. This has to come before the test for exactly one
    // input, which would refuse them.
    if (c.PointDefs->Count() == 0 && m.PointDefs->Count() == 0) return true;
    for (int kind : {0, 1, 4, 5, 6})
        if (kc[kind] != km[kind]) return false;
    // Kinds 2 and 3 are compared by their sum, so one of kind 2 and three of kind 3 match four of
    // kind 2.
    if (kc[2] + kc[3] != km[2] + km[3]) return false;
    // Kind 5 needs testing on c alone, as the loop above has already found both counts equal. Kind
    // 7 is not in that loop, so both items are tested.
    if (kc[5] != 0 || kc[7] != 0 || km[7] != 0) return false;
    // The shape must have exactly one input and at least one output of either kind; by the equal
    // counts above this then holds for m as well.
    if (kc[1] != 1 || kc[2] + kc[3] < 1) return false;
    // For an outlet the counts are enough and the positions on the symbol are not compared.
    // QmcMapPortIndex can still find its input without the sides, by its kind.
    if (const auto* tap = dynamic_cast<const TDerivatoreLibreria*>(&m); tap && tap->IsOutlet) return true;
    return c.PointDefs->SameLayout(c.Symbol->Width(), c.Symbol->Height(), *m.PointDefs, m.Symbol->Width(),
                                   m.Symbol->Height());
}

int QmcMapPortIndex(int p, const TDispositivoLibreria& c, const TDispositivoLibreria& m) {
    const TListPC& cPoints = *c.PointDefs;
    const TListPC& mPoints = *m.PointDefs;
    // p is a port index as the file stores it, counted in c's point list; the result is an index
    // in m's list, or -1 when there is no counterpart.
    if (p < 0 || p >= cPoints.Count()) return -1;
    const TPuntoContatto& point = cPoints.Item(p);
    const bool passive = IsPassiveItem(c) && IsPassiveItem(m);
    // The only input, then the only user outlet, of both.
    const std::array<int, 8> kc = CountKinds(cPoints);
    const std::array<int, 8> km = CountKinds(mPoints);
    // A kind that occurs exactly once in both items identifies its port wherever it lies. If the
    // only input is point 0 in c and point 2 in m, p = 0 gives 2 even when the two are on
    // different sides.
    for (uint8_t kind : {pkIngresso, pkUscitaUtente}) {
        if (point.Kind != kind || kc[kind] != 1 || km[kind] != 1) continue;
        for (int i = 0; i < mPoints.Count(); ++i)
            if (mPoints.Item(i).Kind == kind) return i;
    }
    // Otherwise side by side, the points of each side in step.
    auto compatible = [passive](uint8_t a, uint8_t b) {
        if (a == b) return true;
        if (!passive) return false;
        const bool outA = a == pkUscita || a == pkUscitaUtente, outB = b == pkUscita || b == pkUscitaUtente;
        const bool inA = a == pkIngresso || a == pkInOut, inB = b == pkIngresso || b == pkInOut;
        return (outA && outB) || (inA && inB);
    };
    // The sides are walked in a fixed order until the sought point turns up, and its partner is
    // the point at the same place in m's list for that side: the second point on c's left side
    // gives the second on m's left side. A side passed on the way with unequal counts ends the
    // search with -1, even if the sought point lies on a later side.
    for (int side = sdTop; side <= sdRight; ++side) {
        const std::vector<TPuntoContatto*> cs = cPoints.GetSidePoints(c.Symbol->Width(), c.Symbol->Height(), side);
        const std::vector<TPuntoContatto*> ms = mPoints.GetSidePoints(m.Symbol->Width(), m.Symbol->Height(), side);
        if (cs.size() != ms.size()) return -1;
        for (size_t i = 0; i < cs.size(); ++i) {
            // The comparison is by address, so it relies on GetSidePoints returning pointers to
            // the list's own points and not to copies.
            if (cs[i] == &point) return mPoints.IndexOf(ms[i]);
            if (!compatible(cs[i]->Kind, ms[i]->Kind)) return -1;
        }
    }
    return -1;
}

TQmcMatch<TDispositivoLibreria> QmcMatchDeviceItem(const QString& code, const TLibreria* conversion,
                                                   const TLibreria* main) {
    // Either library may be null, which counts as not holding the code.
    TDispositivoLibreria* c = conversion ? conversion->FindDevice(code) : nullptr;
    TDispositivoLibreria* m = main ? main->FindDevice(code) : nullptr;
    // Result 0 means the conversion library lacks the code, and then the main library's item is
    // not used even if it exists. Result 1 takes the conversion item because the main library has
    // none, 2 takes the main item, and 3 takes the conversion item because the main one differs
    // too much.
    if (!c) return {0, nullptr};
    if (!m) return {1, c};
    const uint8_t kc = c->Kind, km = m->Kind;
    bool replaceable = false;
    // A dkDerivatore may also be replaced by a dkPartitore of the same port shape. The reverse is
    // not allowed: a conversion item of kind dkPartitore against a main dkDerivatore reaches none
    // of the branches and gives result 3.
    if (kc == dkDerivatore && (km == dkDerivatore || km == dkPartitore))
        replaceable = QmcSamePortShape(*c, *m);
    else if (kc == dkDerivatore && km == dkTerminatore)
        replaceable = c->PointDefs->Count() == m->PointDefs->Count();
    else if (kc == km)
        replaceable = QmcSamePortShape(*c, *m);
    return replaceable ? TQmcMatch<TDispositivoLibreria>{2, m} : TQmcMatch<TDispositivoLibreria>{3, c};
}

TQmcMatch<TCavoLibreria> QmcMatchCableItem(const QString& code, const TLibreria* conversion,
                                           const TLibreria* main) {
    TCavoLibreria* c = conversion ? conversion->FindCable(code) : nullptr;
    TCavoLibreria* m = main ? main->FindCable(code) : nullptr;
    // The results have the same meaning as in QmcMatchDeviceItem, but for a cable the Kind alone
    // decides between 2 and 3.
    if (!c) return {0, nullptr};
    if (!m) return {1, c};
    return c->Kind == m->Kind ? TQmcMatch<TCavoLibreria>{2, m} : TQmcMatch<TCavoLibreria>{3, c};
}

// ---------------------------------------------------------------------------------------------
// The conversion

TQmcad1::TQmcad1(TProgettoFile& project, TLibreria& conversionLibrary, TStream& stream)
    : FProject(project), FConversion(conversionLibrary), FStream(stream) {
    // FMain stays null when the project has no library list. The match functions then give result
    // 0 or 1, so the conversion runs on the conversion library's items alone.
    if (TListLibrerie* libraries = project.Libraries()) FMain = libraries->GetMainLibrary();
}

TQmcad1::~TQmcad1() = default;

bool TQmcad1::Convert() {
    TConversionPageForm first;
    first.Page = 0;
    UIServices().ShowForm(first);
    // Cancelling the first page leaves the project untouched, since nothing has been added to it
    // yet.
    if (first.Cancelled) return false;
    FStream.SetPosition(0);
    try {
        FProject.ResetDates();
        // FGroup is set before FSheet, so Refuse can rely on the group whenever it finds a sheet
        // to delete.
        FGroup = &FProject.AddSheetGroup(FProject.Groups());
        FSheet = &FProject.AddSheet(*FGroup);
        FCad = dynamic_cast<TJCad*>(FSheet->SheetDrawing());
        // The cable paths are figures: a sheet without its drawing cannot take them.
        if (!FCad) throw EStreamError();
        FSheet->Paper = spA4;
        FSheet->Orientation = 0;
        FSheet->CustomWidth = 2700;
        FSheet->CustomHeight = 1800;
        FSheet->LeftMargin = FSheet->RightMargin = 135;
        FSheet->TopMargin = FSheet->BottomMargin = 150;
        FSheet->ApplyPageSetup();

        TQmcReader reader(FStream);
        // The lambda returns a dummy 0 because ReadQmcPart returns what its reader returns. A
        // quantity that does not parse raises EStreamError in here and is reported as damage to
        // the bill of materials.
        ReadQmcPart(reader, QStringLiteral("The bill of materials"), [&] {
            ReadBill(reader);
            return 0;
        });
        FProject.Description =
            ReadQmcPart(reader, QStringLiteral("The description"), [&] { return reader.ReadShort(100); });
        ReadDeviceTypes(reader);
        ReadCableTypes(reader);
        // The test waits until both device and cable types are read, so that one refusal can list
        // the missing codes of both. The failure carries no cause of its own; its handler below
        // takes the list from FMissingTypes.
        if (!FMissingTypes.isEmpty()) throw EQmcFailure(129);
        ReadPlacements(reader);
        ReadLinks(reader, true);
        ReadLinks(reader, false);
        // Building starts once all records are read, because links and texts refer to objects by
        // index. Devices and nodes must exist before segments can join them, and segments before a
        // cable can be walked along them. The texts come last, when the labels have taken theirs
        // and it is known which cables were made.
        CreateDevices();
        CreateNodes();
        CreateSegments();
        CreateCables();
        CheckArticles();
        CreateTexts();
    } catch (const EDamagedRecord& e) {
        // A damaged part is named below the message.
        Refuse(LineBreak + e.Reason());
        return false;
    } catch (const EQmcValue& value) {
        // A number the program takes nowhere is named with its item and field.
        Refuse(QLatin1Char(' ') + value.Message());
        return false;
    } catch (const EQmcFailure& failure) {
        // The types without a counterpart, each of which alone refuses the schema.
        const QString cause = FMissingTypes.isEmpty() ? failure.Cause : FMissingTypes.join(LineBreak);
        Refuse(cause.isEmpty() ? QString() : LineBreak + cause);
        return false;
    } catch (const std::exception&) {
        Refuse(QString());
        return false;
    }
    FProject.MarkChanged(true, true);
    FProject.FileName.clear();
    TConversionPageForm last;
    last.Page = 1;
    UIServices().ShowForm(last);
    // By now the sheet is complete and the project is marked as changed. Cancelling the last page
    // changes the returned value and undoes nothing here.
    return !last.Cancelled;
}

void TQmcad1::Refuse(const QString& cause) {
    QString text = MessageText(129) + cause;
    // The articles, which refuse nothing by themselves, apart from why the schema is refused.
    if (!FMissingArticles.isEmpty()) text += LineBreak;
    for (const QString& article : FMissingArticles)
        text += LineBreak + article;
    Warn(text);
    // FSheet is still null when the failure came before the sheet was added, and then there is
    // nothing to delete.
    if (FSheet) FProject.DeleteSheet(*FSheet, *FGroup);
}

// ---- reading

void TQmcad1::ReadBill(TQmcReader& reader) {
    FBill = QmcRead::ReadBill(reader);
    FProject.BeginProgress(int(FBill.Articles.size()), MessageText(221));
    // All quantities are checked in a loop of their own, so that no custom product is added when a
    // later one is refused.
    for (const TQmcCustomProduct& product : FBill.CustomProducts)
        CheckQuantity(QStringLiteral("custom product \"%1\"").arg(product.Name), product.Quantity);
    for (const TQmcCustomProduct& product : FBill.CustomProducts) {
        auto made = std::make_unique<TProdottoAggiuntivo>();
        made->Description = made->ShortDescription = product.Name;
        // Up to 15 significant digits are written without trailing zeros, so a price of 12.5
        // becomes "12.5".
        made->ListPrice = QString::number(product.Price, 'g', 15);
        // The identity is copied before the product is moved into the list, as made is null
        // afterwards and the bill entry needs the identity to refer to it.
        const QString identity = made->Identity;
        FProject.CustomProducts().AdditionalProducts.Add(std::move(made));
        FProject.Materials().AddCustomProduct(identity, bkAdditionalProduct, product.Quantity);
    }
    for (const TQmcArticle& article : FBill.Articles) {
        const double quantity = ParseQmcNumber(article.Quantity);
        // The article's quantity, and what its entry comes to when the code stood before.
        const QString item = QStringLiteral("article \"%1\"").arg(article.Code);
        CheckQuantity(item, quantity);
        // The same code can come more than once in the file. With 600 already entered and 500 more
        // to come, the sum of 1100 must pass the check as well as the 500.
        for (const auto& entry : FProject.Materials().LibraryArticles())
            if (entry->Code == article.Code && entry->LibraryId == FConversion.Guid)
                CheckQuantity(item, entry->Quantity + quantity);
        if (FConversion.FindDevice(article.Code)) {
            // The entry carries the conversion library's id for now; CheckArticles later exchanges
            // it for the id of the library whose item is really used.
            FProject.Materials().AddLibraryArticle(article.Code, FConversion.Guid, bkDeviceArticle, quantity);
        } else if (FConversion.FindCable(article.Code)) {
            FProject.Materials().AddLibraryArticle(article.Code, FConversion.Guid, bkCableArticle, quantity);
        } else {
            const QString text = ReplaceAllText(MessageText(124), QStringLiteral("<CODICE>"), article.Code);
            Warn(text);
            // An unknown article is left out of the bill and the conversion goes on. The text is
            // kept so that Refuse can list it if the schema fails for another reason.
            FMissingArticles.append(text);
        }
        FProject.StepProgress();
    }
}

namespace {

// A conversion library's item goes into the project library's group for its match (result 1
// group 0, result 3 group 1), once.
template <class TItem, class TFind>
void KeepItem(TProgettoFile& project, const TLibreria& conversion, const TQmcMatch<TItem>& match, TFind find) {
    // A match from the main library (result 2) needs no copy in the project.
    if (match.Item->LibraryId != conversion.Guid) return;
    // An item kept earlier is recognised by code and library id together, so a type that the file
    // repeats, or that is also an article, is stored once. An item with the same code from another
    // library does not count.
    if (TLibreria* own = project.ProjectLibrary())
        if (TItem* kept = (own->*find)(match.Item->Code); kept && kept->LibraryId == conversion.Guid) return;
    std::unique_ptr<TItem> clone = match.Item->Clone();
    clone->LibraryId = conversion.Guid;
    project.KeepInProjectLibrary(std::move(clone), match.Result == 3 ? plgModified : plgMissing);
}

} // namespace

void TQmcad1::KeepDeviceItem(const TQmcMatch<TDispositivoLibreria>& match) {
    KeepItem(FProject, FConversion, match, &TLibreria::FindDevice);
}

void TQmcad1::KeepCableItem(const TQmcMatch<TCavoLibreria>& match) {
    KeepItem(FProject, FConversion, match, &TLibreria::FindCable);
}

namespace {

// Reads count type records and maps each code. A code no item stands for is added to missing
// with the warning that names its old code; the first one is shown. The records are read on, so
// that the refusal names every type without a counterpart; once one is missing, a part that
// cannot be read ends the reading quietly (the schema is refused already).
template <class TItem, class TRead, class TMatch, class TTake>
void ReadTypes(TProgettoFile& project, TQmcReader& reader, const QString& kind, int64_t minBytes, int caption,
               int warning, QStringList& missing, TRead read, TMatch match, TTake take) {
    try {
        // minBytes is the smallest size of a record, which lets ReadCount refuse an impossible
        // count before the loop starts.
        const int32_t count = ReadQmcPart(reader, QStringLiteral("The count of %1s").arg(kind),
                                          [&] { return reader.ReadCount(minBytes); });
        project.BeginProgress(count, MessageText(caption));
        for (int32_t i = 0; i < count; ++i) {
            const TQmcType type =
                ReadQmcPart(reader, QmcRecordName(kind.at(0).toUpper() + kind.mid(1), i, count),
                            [&] { return read(reader); });
            const TQmcMatch<TItem> found = match(type.CatalogueCode);
            if (!found.Item) {
                const QString text = TextWithCode(warning, type.OldCode);
                if (missing.isEmpty()) Warn(text);
                missing.append(text);
            } else if (missing.isEmpty()) {
                // Once a code is missing no more items are taken, as the schema will be refused.
                // Until then the items are stored in file order.
                take(found);
            }
            project.StepProgress();
        }
    } catch (const EDamagedRecord&) {
        // missing is shared by the device and the cable types, so damage among the cable types is
        // also kept quiet when a device type was missing before.
        if (missing.isEmpty()) throw;
    }
}

} // namespace

void TQmcad1::ReadDeviceTypes(TQmcReader& reader) {
    ReadTypes<TDispositivoLibreria>(
        FProject, reader, QStringLiteral("device type"), QmcRead::MinDeviceTypeBytes, 219, 127, FMissingTypes,
        QmcRead::ReadDeviceType,
        [this](const QString& code) { return QmcMatchDeviceItem(code, &FConversion, FMain); },
        [this](const TQmcMatch<TDispositivoLibreria>& match) {
            FDeviceTypes.push_back(match.Item);
            KeepDeviceItem(match);
        });
}

void TQmcad1::ReadCableTypes(TQmcReader& reader) {
    ReadTypes<TCavoLibreria>(
        FProject, reader, QStringLiteral("cable type"), QmcRead::MinCableTypeBytes, 220, 128, FMissingTypes,
        QmcRead::ReadCableType,
        [this](const QString& code) { return QmcMatchCableItem(code, &FConversion, FMain); },
        [this](const TQmcMatch<TCavoLibreria>& match) {
            FCableTypes.push_back(match.Item);
            KeepCableItem(match);
        });
}

void TQmcad1::ReadPlacements(TQmcReader& reader) {
    const int32_t count = ReadQmcPart(reader, QStringLiteral("The count of placements"),
                                      [&] { return reader.ReadCount(QmcRead::MinPlacementBytes); });
    FProject.BeginProgress(count, MessageText(218));
    for (int32_t i = 0; i < count; ++i) {
        TQmcObject object = ReadQmcPart(reader, QmcRecordName(QStringLiteral("Placement"), i, count),
                                        [&] { return QmcRead::ReadPlacement(reader); });
        // A record of another kind gets no place in FObjects and so uses up no index. With a
        // Bitmap, an unknown record and a Nodo in the file, the Nodo is object 1, and links
        // address it as 1.
        if (object.Device || object.Node || object.Text) FObjects.push_back(std::move(object));
        FProject.StepProgress();
    }
}

// Both link lists have the same record layout and differ in where they are stored. The file holds
// the segments first, so the call with true must come before the one with false.
void TQmcad1::ReadLinks(TQmcReader& reader, bool segments) {
    const QString kind = segments ? QStringLiteral("segment link") : QStringLiteral("cable link");
    const int32_t count = ReadQmcPart(reader, QStringLiteral("The count of %1s").arg(kind),
                                      [&] { return reader.ReadCount(QmcRead::MinLinkBytes); });
    FProject.BeginProgress(count, MessageText(segments ? 217 : 216));
    for (int32_t i = 0; i < count; ++i) {
        const QString part = QmcRecordName(kind.at(0).toUpper() + kind.mid(1), i, count);
        if (segments) {
            TCollegamentoQmcad1 link;
            ReadQmcPart(reader, part, [&] {
                QmcRead::ReadLink(reader, link);
                return 0;
            });
            FSegments.push_back(link);
        } else {
            TCavoQmcad1 link;
            ReadQmcPart(reader, part, [&] {
                QmcRead::ReadLink(reader, link);
                return 0;
            });
            FCables.push_back(link);
        }
        FProject.StepProgress();
    }
}

// ---- building

TDispositivoLibreria* TQmcad1::FindDeviceType(const QString& code) const {
    // The list holds the matched items, from either library. A code listed twice finds its first
    // entry.
    for (TDispositivoLibreria* item : FDeviceTypes)
        if (item->Code == code) return item;
    return nullptr;
}

TCavoLibreria* TQmcad1::FindCableType(const QString& code) const {
    for (TCavoLibreria* item : FCableTypes)
        if (item->Code == code) return item;
    return nullptr;
}

void TQmcad1::CreateDevices() {
    FProject.BeginProgress(int(FObjects.size()), MessageText(215));
    for (size_t index = 0; index < FObjects.size(); ++index) {
        FProject.StepProgress();
        TDispositivoQmcad1* record = FObjects[index].Device.get();
        if (!record) continue;
        record->Placed = true;
        TDispositivoLibreria* item = FindDeviceType(record->CatalogueCode);
        // A placement may name a code that is not among the file's device types; it is refused
        // even if a library knows the code.
        if (!item) {
            Warn(MessageText(126));
            throw EQmcFailure(126, MessageText(126));
        }
        // The item's id tells which library it came from, and the device has to be made with that
        // same library.
        const TLibreria* library = item->LibraryId == FConversion.Guid ? &FConversion : FMain;
        std::unique_ptr<TDispositivo> device = FSheet->CreateDeviceFromItem(*item, library, record->X, record->Y);
        if (!device) throw EQmcFailure(208);
        // The record keeps a plain pointer, while the ownership passes to the sheet's device list
        // further down. Labels, links and OwnerExists reach the device through this pointer.
        record->Device = device.get();
        const QStringList pieces = record->Parameters.split(QLatin1Char('#'));
        if (auto* amplifier = dynamic_cast<TAmplificatore*>(device.get())) {
            // Piece 4 is the last one read, so five pieces are needed, and the settings go to the
            // first stage, which must exist.
            if (pieces.size() < 5 || amplifier->Stages->IsEmpty()) throw EQmcFailure(208);
            TStadioAmplificatore& stage = amplifier->Stages->Item(0);
            stage.GainSet = ParseQmcNumber(pieces[1]);
            stage.TiltSet = ParseQmcNumber(pieces[4]);
        } else if (auto* source = dynamic_cast<TSorgenteSegnale*>(device.get())) {
            if (pieces.size() < 13) throw EQmcFailure(208);
            for (int slot = 1; slot <= 12; ++slot) {
                // An empty slot is exactly the text "0". Any other text makes a channel, and one
                // that does not decode as a number raises and ends the conversion.
                if (pieces[slot] == QLatin1String("0")) continue;
                // Pieces count from 1 and the table from 0: piece 3 is 68 MHz, and pieces 9 to 12,
                // from 950 MHz up, are the satellite ones.
                const double frequency = SlotFrequencies[size_t(slot - 1)];
                const QString name = QString::number(frequency) + QStringLiteral("MHz");
                TCanaleTV channel;
                channel.SetName(name);
                channel.SetLabel(name);
                channel.SetLowerEdge(frequency);
                channel.SetUpperEdge(frequency);
                channel.SetVisionCarrier(frequency);
                channel.SetCalcFrequency(frequency);
                channel.Level = ParseQmcNumber(pieces[slot]);
                const bool satellite = frequency >= 950;
                // Without the program settings the fixed modulations QPSK and PAL stand in for the
                // defaults.
                channel.SetModulationType(Impostazioni ? (satellite ? Impostazioni->DefaultSatModulation
                                                                    : Impostazioni->DefaultTerrModulation)
                                                       : (satellite ? TCanaleTV::ModQPSK : TCanaleTV::ModPAL));
                channel.Active = true;
                source->SourceChannels->Add(std::move(channel));
            }
        }
        device->QuarterTurns = QuarterTurnsOf(record->Rotation);
        device->Mirror = MirrorOf(record->Mirror);
        device->ApplyOrientation();
        FSheet->Devices().Add(std::move(device));
        // The label is looked up by the index in FObjects, which counts nodes and texts too, and
        // not by the number of the device.
        PlaceDeviceLabel(*record, int(index));
    }
}

TTextQmcad1* TQmcad1::TakeOwnedText(const QString& owner) {
    for (TQmcObject& object : FObjects) {
        TTextQmcad1* text = object.Text.get();
        if (text && !text->Placed && text->Owner == owner) {
            // Marking the text here lets each text serve one label. The first unplaced one in file
            // order wins, and a further text with the same owner is left for CreateTexts to draw
            // as a free text.
            text->Placed = true;
            return text;
        }
    }
    return nullptr;
}

namespace {

// A label just made (its text figure) takes the text record's place, orientation and text.
void TakeTextRecord(TLabelFigure* figure, TEtichetta* label, const TTextQmcad1& text) {
    if (!figure || !label) return;
    // The place is set from the extent the label has when just made, before the turn and the new
    // text can change that extent.
    MoveTopLeftTo(figure->Figure(), text.X, text.Y);
    label->QuarterTurns = QuarterTurnsOf(text.Rotation);
    label->Mirror = MirrorOf(text.Mirror);
    label->ApplyOrientation();
    label->SetText(text.Text);
}

} // namespace

void TQmcad1::PlaceDeviceLabel(TDispositivoQmcad1& record, int index) {
    TTextQmcad1* text = TakeOwnedText(QStringLiteral("o%1").arg(index));
    if (!text) return;
    TDispositivo& device = *record.Device;
    TLabelFigure* figure = device.CreateLabel(FontOf(*text), slText, *FCad);
    TakeTextRecord(figure, device.DeviceLabel.get(), *text);
}

void TQmcad1::PlaceCableLabel(TCavo& cable, int index) {
    TTextQmcad1* text = TakeOwnedText(QStringLiteral("p%1").arg(index));
    if (!text) return;
    // index is the cable's place in the file's cable list, counting unconnected links as well,
    // since the owner references "p0", "p1" and so on count that way.
    TLabelFigure* figure = CavoEdit::CreateLengthLabel(cable, FontOf(*text), slText, *FCad);
    TakeTextRecord(figure, cable.Label.get(), *text);
}

void TQmcad1::CreateNodes() {
    FProject.BeginProgress(int(FObjects.size()), MessageText(212));
    for (TQmcObject& object : FObjects) {
        FProject.StepProgress();
        if (!object.Node) continue;
        object.Node->Placed = true;
        object.Node->Node = FCad->NewCableNode(object.Node->X, object.Node->Y);
    }
}

TFigure& TQmcad1::ResolveEnd(int32_t objectIndex, int32_t pointIndex) const {
    // Turns a link's object and point index into the figure to join. A stored index is not trusted
    // to fit: anything outside the lists, or an object that is a text, raises failure 208.
    if (objectIndex < 0 || size_t(objectIndex) >= FObjects.size()) throw EQmcFailure(208);
    const TQmcObject& object = FObjects[size_t(objectIndex)];
    if (object.Device) {
        TDispositivo* device = object.Device->Device;
        if (!device || pointIndex < 0 || pointIndex >= device->Points->Count()) throw EQmcFailure(208);
        int point = pointIndex;
        // The link's point index counts the ports of the conversion library's item. A device made
        // from that item uses it unchanged; one made from the main library's item needs it
        // translated.
        if (device->LibraryId != FConversion.Guid) {
            // Made from the main catalogue's item: the old port numbering is the conversion
            // library's item's.
            const TDispositivoLibreria* c = FConversion.FindDevice(device->Code);
            const TDispositivoLibreria* m = FindDeviceType(device->Code);
            point = c && m ? QmcMapPortIndex(pointIndex, *c, *m) : -1;
            if (point < 0 || point >= device->Points->Count()) throw EQmcFailure(208);
        }
        TPortFigure* circle = device->Points->Item(point).Figure;
        if (!circle) throw EQmcFailure(208);
        return circle->Figure();
    }
    if (object.Node) {
        // A node has a single point, so its index can only be 0.
        if (pointIndex != 0 || !object.Node->Node) throw EQmcFailure(208);
        return object.Node->Node->Figure();
    }
    throw EQmcFailure(208);
}

void TQmcad1::CreateSegments() {
    FProject.BeginProgress(int(FSegments.size()), MessageText(213));
    for (TCollegamentoQmcad1& record : FSegments) {
        FProject.StepProgress();
        record.Built = true;
        // An unconnected link has no figures.
        if (record.StartObject == -1) continue;
        TFigure& from = ResolveEnd(record.StartObject, record.StartPoint);
        TFigure& to = ResolveEnd(record.EndObject, record.EndPoint);
        // The segment is drawn from centre to centre first and then joined to both figures; the
        // joins are what BuildCable later follows.
        TSegmentFigure* segment = FCad->NewCableSegment(CentreOf(from), CentreOf(to));
        segment->JoinStartTo(&from);
        segment->JoinEndTo(&to);
        record.Segment = segment;
    }
}

TFigure* TQmcad1::NextSegmentAtNode(TFigure& node, TFigure* previous) const {
    // Finds the way on from a node, given the segment the walk came in by, or null at the start of
    // a cable. Although the method is const, it may reorder the node's own list of joined lines.
    TJoinedLines& lines = node.JoinedLines;
    TFigure* s0 = lines.size() > 0 ? lines[0] : nullptr;
    TFigure* s1 = lines.size() > 1 ? lines[1] : nullptr;
    auto isSegment = [](TFigure* figure) { return dynamic_cast<TSegmentFigure*>(figure) != nullptr; };
    if (!s0) throw EQmcFailure(209);
    // A cable that starts at a node has no way in, so the node must hold exactly one line. With
    // two lines the direction would be unclear, and the tests below raise 209.
    if (!previous && isSegment(s0) && !s1) return s0;
    if (s0 == previous) {
        if (s1 && !isSegment(s1)) throw EQmcFailure(209);
        // This is null at a node with a single line, which is fine when the cable ends there;
        // otherwise BuildCable raises 208.
        return s1;
    }
    if (s1 != previous || !isSegment(s0)) throw EQmcFailure(209);
    // The way in first, the way out second.
    lines.erase(lines.begin());
    lines.erase(lines.begin());
    lines.push_back(s1);
    lines.push_back(s0);
    return s0;
}

void TQmcad1::BuildCable(TCavoQmcad1& record, int index) {
    record.Built = true;
    if (record.StartObject == -1) return;
    TCavoLibreria* item = FindCableType(record.Code);
    if (!item) FailWithCode(125, record.Code);
    TFigure& start = ResolveEnd(record.StartObject, record.StartPoint);
    TFigure& end = ResolveEnd(record.EndObject, record.EndPoint);
    // The value for a length that was not entered is let through before the range check, so a
    // cable without a length is not refused.
    if (record.Length != TCavo::LengthNotEntered && !IsCableLength(record.Length))
        throw EQmcValue(QStringLiteral("cable %1 (\"%2\")").arg(index + 1).arg(record.Code),
                        QStringLiteral("length"), record.Length);
    std::unique_ptr<TCavo> made = item->CreateCable(&FSheet->Cables());
    made->Length = record.Length;
    made->LibraryId = item->LibraryId;
    // In the sheet's list from the start, so that the figures the walk gives it never outlive it.
    TCavo& cable = FSheet->Cables().Add(std::move(made));
    FMadeCables.insert(index);
    TFigure* figure = &start;
    TFigure* previous = nullptr;
    // Counts the ports and nodes on the path, the start included. A path of 200 of them, with 199
    // segments between, passes; the next one raises 211. This also ends a walk that goes round
    // without meeting the end figure.
    int steps = 1;
    while (true) {
        TFigure* next = nullptr;
        if (auto* port = dynamic_cast<TPortFigure*>(figure)) {
            port->SetCable(&cable);
            TSegmentFigure* joined = port->GetJoinedSegment(0);
            next = joined ? &joined->Figure() : nullptr;
        } else if (auto* node = dynamic_cast<TNodeFigure*>(figure)) {
            node->SetCable(&cable);
            next = NextSegmentAtNode(*figure, previous);
        } else {
            throw EQmcFailure(211);
        }
        // Path alternates between figures and segments and starts and ends with a figure: port,
        // segment, node, segment, port makes five entries.
        cable.Path.push_back(figure);
        // The end is tested before next is used, as the last figure may have no segment leading
        // on. A link whose start and end are the same figure gives a path of one entry.
        if (figure == &end) break;
        auto* segment = dynamic_cast<TSegmentFigure*>(next);
        if (!segment) throw EQmcFailure(208);
        segment->SetCable(&cable);
        cable.Path.push_back(next);
        // A segment may have been drawn in either direction, so the walk leaves by whichever end
        // it did not come from.
        if (segment->StartFigure() == figure)
            figure = segment->EndFigure();
        else if (segment->EndFigure() == figure)
            figure = segment->StartFigure();
        else
            throw EQmcFailure(210);
        if (!figure) throw EQmcFailure(210);
        previous = next;
        if (++steps > MaxPathSteps) throw EQmcFailure(211);
    }
    // A cable with an end at a bare node is kept and drawn but not set valid.
    if (CavoEdit::EndsAtPorts(cable)) cable.SetValid();
    PlaceCableLabel(cable, index);
    FSheet->ColourCableNodes(cable, FSheet->GetColourConnectedNodes());
}

void TQmcad1::CreateCables() {
    FProject.BeginProgress(int(FCables.size()), MessageText(207));
    for (size_t i = 0; i < FCables.size(); ++i) {
        FProject.StepProgress();
        BuildCable(FCables[i], int(i));
    }
}

void TQmcad1::CheckArticles() {
    for (const auto& article : FProject.Materials().LibraryArticles()) {
        if (article->Kind == bkDeviceArticle) {
            // A code that is also a device type was matched and kept when the types were read, so
            // taking over its library id is enough.
            if (TDispositivoLibreria* type = FindDeviceType(article->Code)) {
                article->LibraryId = type->LibraryId;
                continue;
            }
            const TQmcMatch<TDispositivoLibreria> match = QmcMatchDeviceItem(article->Code, &FConversion, FMain);
            if (!match.Item) FailWithCode(127, article->Code);
            // The article now points to the library of the item that replaces it: the main
            // library's for result 2, the conversion library's for 1 and 3.
            article->LibraryId = match.Item->LibraryId;
            KeepDeviceItem(match);
        } else {
            const TQmcMatch<TCavoLibreria> match = QmcMatchCableItem(article->Code, &FConversion, FMain);
            if (!match.Item) FailWithCode(128, article->Code);
            article->LibraryId = match.Item->LibraryId;
            FCableTypes.push_back(match.Item);
            KeepCableItem(match);
        }
    }
}

bool TQmcad1::OwnerExists(const QString& owner) const {
    int index = -1;
    // An owner is one letter and a number, as in "o12". The "no" of a free text does not parse as
    // one and gives false, so the caller must test for it first.
    if (owner.size() < 2 || !TryParseInt(owner.mid(1), index) || index < 0) return false;
    if (owner.front() == QLatin1Char('o'))
        return size_t(index) < FObjects.size() && FObjects[size_t(index)].Device &&
               FObjects[size_t(index)].Device->Device;
    // An unconnected cable link is never entered in FMadeCables, so the texts that belong to it
    // are dropped.
    if (owner.front() == QLatin1Char('p')) return FMadeCables.count(index) > 0;
    return false;
}

void TQmcad1::CreateTexts() {
    FProject.BeginProgress(int(FObjects.size()), MessageText(214));
    for (TQmcObject& object : FObjects) {
        FProject.StepProgress();
        TTextQmcad1* text = object.Text.get();
        // A free text, or a second text of a device or cable that has its label already; a text
        // of an owner that is not there is dropped.
        if (!text || text->Placed || (text->Owner != QLatin1String("no") && !OwnerExists(text->Owner))) continue;
        TFontSpec font = FontOf(*text);
        // A drawn text takes its size as a text height, unlike the labels, so the points are
        // converted here.
        font.Size = FontSizeToTextHeight(text->FontSize);
        TPCMultiLineDraw* figure = FCad->AddFigure(std::make_unique<TPCMultiLineDraw>(
            text->X, text->Y, text->Text, font, FCad->LayerAt(slTextDraw), true, FCad));
        // The stored quarter turns (1-3), turned the other way: 3 is a left turn, 1 a right one.
        if (text->Rotation != 0) FCad->TransformFreeFigure(*figure, static_cast<TSheetTransform>(4 - text->Rotation));
        // The mirror comes after the turn, and the order matters: a quarter turn followed by a
        // mirror gives a different result from a mirror followed by the turn.
        if (MirrorOf(text->Mirror)) FCad->TransformFreeFigure(*figure, stMirrorHorizontal);
        text->Placed = true;
    }
}

bool TQmcConverter::Convert(TProgettoFile& project, TLibreria& conversionLibrary, TStream& stream) {
    TQmcad1 converter(project, conversionLibrary, stream);
    // The head is checked before the first page is shown or the project is touched. A fault in it
    // is raised to the caller, while later faults are shown to the user and give false.
    if (const QString problem = converter.HeadProblem(); !problem.isEmpty()) throw EDamagedRecord(problem);
    return converter.Convert();
}
