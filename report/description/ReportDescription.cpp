/*
 * Converts a JSON report description into plain TrpReportDescription data whose fields, groups and
 * component references have been checked against each other. Read takes the settings of the root
 * and leaves columns, data, groups and bands to ReadBody, which subreports share: bands lead to
 * components, and a subreport component leads back into ReadBody. The order within ReadBody
 * matters, because groups are checked against the fields and bands against the groups already
 * read. FHolders keeps the chain of enclosing reports during that recursion, so that inner
 * components can name outer fields. A violation throws, and nothing is returned then.
 */
#include "ReportDescription.h"

#include "BarCodeComponent.h"
#include "Cp1252.h"
#include "DateTime.h"
#include "FileAccess.h"
#include "JsonFields.h"
#include "OndaError.h"
#include "Printer.h"
#include "RichText.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <cmath>

TrpReportDescription::TrpReportDescription() = default;
TrpReportDescription::~TrpReportDescription() = default;
// Being noexcept, the move lets a std::vector relocate descriptions by moving them when it grows.
TrpReportDescription::TrpReportDescription(TrpReportDescription&&) noexcept = default;
TrpReportDescription& TrpReportDescription::operator=(TrpReportDescription&&) noexcept = default;

namespace {

// Reading is const, yet FHolders changes while subreports are read. One reader therefore must not
// run two reads at the same time, or their chains of holders would mix.
class TReportReader : public TJsonFields {
public:
    explicit TReportReader(QString folder) : TJsonFields(QStringLiteral("The report description")), FFolder(std::move(folder)) {}

    TrpReportDescription Read(const QByteArray& json) const {
        const QJsonObject root = Document(json, MaxReportDescriptionBytes);
        TrpReportDescription report;
        report.Name = Text(root, QStringLiteral("name"), QStringLiteral("name"));
        report.Setup = std::make_unique<TrpPrinterSetup>(nullptr);
        Paper(root, *report.Setup);
        const QString top = QStringLiteral("report");
        // The range 1 to 2 admits just two values; 2 switches the second pass on, and an absent
        // key counts as 1.
        report.TwoPass = Integer(root, QStringLiteral("passes"), top, 1, 1, 2) == 2;
        report.PageLimit = Integer(root, QStringLiteral("pageLimit"), top, 0, 0, 1000000);
        // As a report's own: a report without data stops after its first detail band.
        report.AutoStop = Flag(root, QStringLiteral("autoStop"), top, !root.contains(QStringLiteral("data")));
        ReadNoData(root, report);
        // Without "outline" the three settings keep the values they were constructed with; an
        // empty "outline" object turns all three on.
        if (root.contains(QStringLiteral("outline"))) {
            const QString at = QStringLiteral("outline");
            const QJsonObject outline = Object(root.value(at), at);
            report.Outline = Flag(outline, QStringLiteral("enabled"), at, true);
            report.OutlinePageNodes = Flag(outline, QStringLiteral("pageNodes"), at, true);
            report.OutlineVisible = Flag(outline, QStringLiteral("visible"), at, true);
        }
        // The empty path marks the root, so places are reported as "bands[0]" and not with a name
        // in front.
        ReadBody(root, QString(), report);
        // Has to follow ReadBody, because the criteria are checked against the fields read there.
        ReadSearch(root, report);
        ReadPreview(root, report);
        return report;
    }

private:
    // What a report and a subreport's report hold alike: columns, data, search criteria, groups
    // and bands; where names the object ("" for the description's root).
    void ReadBody(const QJsonObject& root, const QString& where, TrpReportDescription& report) const {
        // For a subreport at "bands[0].components[2].report" the prefix ends in a dot and gives
        // places such as "bands[0].components[2].report.groups[0]". At the root it is empty.
        const QString prefix = where.isEmpty() ? where : where + u'.';
        // List joins its path and the key itself, so it needs a path without the dot; the root is
        // called "report" there.
        const QString top = where.isEmpty() ? QStringLiteral("report") : where;
        ReadColumns(root, prefix, report);
        ReadData(root, prefix, report);
        const QJsonArray groups = List(root, QStringLiteral("groups"), top, MaxDescribedGroups);
        // The groups come after the data, whose field names they must match, and before the bands,
        // which refer to them by index.
        for (qsizetype g = 0; g < groups.size(); ++g)
            report.Groups.push_back(ReadGroup(groups[g], prefix + QStringLiteral("groups[%1]").arg(g), report));
        // List would accept a missing key as an empty list. The bands are required, so the type is
        // tested first; an empty array passes.
        if (!root.value(QStringLiteral("bands")).isArray())
            Fail(prefix + QStringLiteral("bands"), QStringLiteral("a list of bands is expected"));
        const QJsonArray bands = List(root, QStringLiteral("bands"), top, MaxDescribedBands);
        for (qsizetype b = 0; b < bands.size(); ++b)
            report.Bands.push_back(ReadBand(bands[b], prefix + QStringLiteral("bands[%1]").arg(b), report));
        // Run once the whole body is read, as a reference may name a component that stands later
        // in its band.
        CheckBands(report, prefix);
    }

    // A subreport's own report, read with the reports that hold it.
    void ReadSubReport(const QJsonObject& object, const QString& where, const TrpReportDescription& holder,
                       TrpComponentDescription& component) const {
        static const QStringList behaviors{"child", "section", "fixed"};
        // The index is stored as it is: 0 child, 1 section, 2 fixed. The drill-down check below
        // relies on 0 meaning child.
        component.PrintBehavior = Choice(object, QStringLiteral("printBehavior"), where, behaviors);
        component.NewPrintJob = Flag(object, QStringLiteral("newPrintJob"), where);
        component.ResetPageNo = Flag(object, QStringLiteral("resetPageNo"), where, true);
        component.KeepTogether = Flag(object, QStringLiteral("keepTogether"), where);
        component.ParentWidth = Flag(object, QStringLiteral("parentWidth"), where, true);
        component.ParentPrinterSetup = Flag(object, QStringLiteral("parentPrinterSetup"), where, true);
        component.TraverseAllData = Flag(object, QStringLiteral("traverseAllData"), where);
        component.ExpandAll = Flag(object, QStringLiteral("expandAll"), where);
        component.OutlineNode = Flag(object, QStringLiteral("outlineNode"), where, true);
        component.DrillDown = Text(object, QStringLiteral("drillDown"), where);
        // A separate print job rules a drill-down out even for a child subreport. Whether the
        // named component exists is left to CheckBands, since the band is not complete yet.
        if (!component.DrillDown.isEmpty() && (component.PrintBehavior != 0 || component.NewPrintJob))
            Fail(where + QStringLiteral(".drillDown"), QStringLiteral("only a child subreport has a drill-down"));
        const QString at = where + QStringLiteral(".report");
        // Tested before the holder is added: a subreport directly in the root finds 0 holders, one
        // inside that finds 1. This also bounds the recursion through ReadBody.
        if (FHolders.size() >= size_t(MaxDescribedSubReportDepth))
            Fail(at, QStringLiteral("subreports nest at most %1 deep").arg(MaxDescribedSubReportDepth));
        // The inner report is required; an absent key fails as no object.
        const QJsonObject body = Object(object.value(QStringLiteral("report")), at);
        auto report = std::make_shared<TrpReportDescription>();
        // Only the address is kept. The holder is still being filled, but its columns, data and
        // groups are complete by the time its bands are read, and it outlives this call.
        FHolders.push_back(&holder);
        try {
            ReadBody(body, at, *report);
        } catch (...) {
            // The chain must be shortened on failure too, or it would keep a pointer to a report
            // that is destroyed while the exception travels on.
            FHolders.pop_back();
            throw;
        }
        FHolders.pop_back();
        // Attached only once the body was read completely.
        component.SubReport = std::move(report);
    }

    // Whether the field is one of the report's, or of a report that holds it.
    bool KnowsField(const TrpReportDescription& report, const QString& field) const {
        // The report's own main and detail fields are tried first, then those of each enclosing
        // report, so a component two levels down may use a field of the root. Case is ignored, as
        // in the other field checks. The result does not tell which report has the field.
        if (report.Fields.contains(field, Qt::CaseInsensitive) || report.DetailFields.contains(field, Qt::CaseInsensitive))
            return true;
        return std::any_of(FHolders.begin(), FHolders.end(), [&](const TrpReportDescription* holder) {
            return holder->Fields.contains(field, Qt::CaseInsensitive) ||
                   holder->DetailFields.contains(field, Qt::CaseInsensitive);
        });
    }

    void ReadNoData(const QJsonObject& root, TrpReportDescription& report) const {
        static const QStringList names{"blankPage", "blankReport", "messageOnPage", "messageDialog"};
        const QString where = QStringLiteral("noData");
        // The number of names is also the limit on entries, four here.
        const QJsonArray list = List(root, where, QStringLiteral("report"), names.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            // An entry that is no string converts to an empty one and is not found; the check
            // below reports both cases alike.
            const int index = int(names.indexOf(list[i].toString()));
            if (!list[i].isString() || index < 0)
                Fail(where + QStringLiteral("[%1]").arg(i), QStringLiteral("one of %1 is expected").arg(names.join(u", ")));
            // "blankPage", index 0, is accepted but sets no flag. ["blankPage", "messageDialog"]
            // thus sets MessageDialog alone, and a repeated name changes nothing further.
            if (index == 1) report.BlankReport = true;
            if (index == 2) report.MessageOnPage = true;
            if (index == 3) report.MessageDialog = true;
        }
    }

    // Without the key the report keeps its constructed settings; with an empty object the text
    // search is on and the other two are off.
    void ReadPreview(const QJsonObject& root, TrpReportDescription& report) const {
        if (!root.contains(QStringLiteral("preview"))) return;
        const QString at = QStringLiteral("preview");
        const QJsonObject preview = Object(root.value(at), at);
        report.TextSearch = Flag(preview, QStringLiteral("textSearch"), at, true);
        report.FindToolbar = Flag(preview, QStringLiteral("findToolbar"), at);
        report.CachePages = Flag(preview, QStringLiteral("cachePages"), at);
    }

    void ReadSearch(const QJsonObject& root, TrpReportDescription& report) const {
        if (!root.contains(QStringLiteral("search"))) return;
        // The position in this list is cast to TrpSearchOperatorType, so both must keep the same
        // order. Without an "operator" the first, "soEqual", applies.
        static const QStringList operators{
            "soEqual",   "soNotEqual",   "soLessThan", "soLessThanOrEqualTo", "soGreaterThan", "soGreaterThanOrEqualTo",
            "soLike",    "soNotLike",    "soBetween",  "soNotBetween",        "soInList",      "soNotInList",
            "soBlank",   "soNotBlank"};
        const QString at = QStringLiteral("search");
        const QJsonObject search = Object(root.value(at), at);
        report.ShowSearchDialog = Flag(search, QStringLiteral("showDialog"), at);
        const QJsonArray criteria = List(search, QStringLiteral("criteria"), at, MaxDescribedFields);
        for (qsizetype i = 0; i < criteria.size(); ++i) {
            const QString where = at + QStringLiteral(".criteria[%1]").arg(i);
            const QJsonObject object = Object(criteria[i], where);
            TrpSearchDescription criterion;
            criterion.Field = Text(object, QStringLiteral("field"), where);
            // Only fields of the main data qualify here; neither detail fields nor those of a
            // subreport do. A missing "field" is an empty name, which ReadTable admits for no
            // field, so it fails as well.
            if (!report.Fields.contains(criterion.Field, Qt::CaseInsensitive))
                Fail(where + QStringLiteral(".field"), QStringLiteral("\"%1\" is no field of the data").arg(criterion.Field));
            criterion.Operator = TrpSearchOperatorType(Choice(object, QStringLiteral("operator"), where, operators));
            criterion.Value = Text(object, QStringLiteral("value"), where);
            criterion.Mandatory = Flag(object, QStringLiteral("mandatory"), where);
            // The default is the opposite of Mandatory: a mandatory criterion does not show all
            // values unless the description says so. Mandatory must therefore be read first.
            criterion.ShowAllValues = Flag(object, QStringLiteral("showAllValues"), where, !criterion.Mandatory);
            report.Search.push_back(criterion);
        }
    }

    void ReadColumns(const QJsonObject& root, const QString& prefix, TrpReportDescription& report) const {
        if (!root.contains(QStringLiteral("columns"))) return;
        const QString at = prefix + QStringLiteral("columns");
        const QJsonObject columns = Object(root.value(QStringLiteral("columns")), at);
        // An object without "count" means one column.
        report.Columns = Integer(columns, QStringLiteral("count"), at, 1, 1, 100);
        report.ColumnWidth = Thousandths(columns, QStringLiteral("width"), at);
        // Thousandths allows negative lengths for positions, so a width needs its own check.
        if (report.ColumnWidth < 0) Fail(at + QStringLiteral(".width"), QStringLiteral("a width is not negative"));
        const QJsonArray positions = List(columns, QStringLiteral("positions"), at, 100);
        for (qsizetype i = 0; i < positions.size(); ++i) {
            // The default of -1 makes a value that is no number fall outside the range as well.
            const double position = positions[i].toDouble(-1);
            if (!positions[i].isDouble() || position < 0 || position > MaxMillimetres)
                Fail(at + QStringLiteral(".positions[%1]").arg(i), QStringLiteral("a length in millimetres is expected"));
            // Positions are kept as text in millimetres, unlike the width, which is an integer of
            // thousandths. The format has up to 10 significant digits and no trailing zeros: 70.50
            // gives "70.5".
            report.ColumnPositions << QString::number(position, 'g', 10);
        }
        static const QStringList traversals{"topToBottom", "leftToRight"};
        report.ColumnsLeftToRight = Choice(columns, QStringLiteral("traversal"), at, traversals) == 1;
    }

    void ReadData(const QJsonObject& root, const QString& prefix, TrpReportDescription& report) const {
        if (!root.contains(QStringLiteral("data"))) return;
        const QString where = prefix + QStringLiteral("data");
        // Set by the presence of the key, so a table with no rows still counts as data.
        report.HasData = true;
        const QJsonObject data = Object(root.value(QStringLiteral("data")), where);
        ReadTable(data, where, {}, report.Fields, report.FieldTypes, report.Rows);
        // The link is considered only inside a subreport, where there is a holder to link to. It
        // concerns the direct holder, the last in the chain, not reports further out.
        if (!FHolders.empty() && data.contains(QStringLiteral("masterField"))) {
            // A subreport's rows linked to the rows of the report that holds it.
            const TrpReportDescription& holder = *FHolders.back();
            report.LinkMasterField = Text(data, QStringLiteral("masterField"), where);
            report.LinkField = Text(data, QStringLiteral("detailField"), where);
            if (!holder.Fields.contains(report.LinkMasterField, Qt::CaseInsensitive))
                Fail(where + QStringLiteral(".masterField"),
                     QStringLiteral("\"%1\" is no field of the holding report's data").arg(report.LinkMasterField));
            // Works only after ReadTable has filled the report's own fields. An absent
            // "detailField" is empty and is refused here, so a link always has both ends.
            if (!report.Fields.contains(report.LinkField, Qt::CaseInsensitive))
                Fail(where + QStringLiteral(".detailField"), QStringLiteral("\"%1\" is no field of the data").arg(report.LinkField));
        }
        // Reached only when "data" is present, since the method returns at its start otherwise;
        // detail rows need main rows to belong to.
        if (!root.contains(QStringLiteral("detailData"))) return;
        const QString at = prefix + QStringLiteral("detailData");
        const QJsonObject detail = Object(root.value(QStringLiteral("detailData")), at);
        report.HasDetailData = true;
        // The main fields are passed as taken, because one name must not stand for both a main and
        // a detail field.
        ReadTable(detail, at, report.Fields, report.DetailFields, report.DetailFieldTypes, report.DetailRows);
        report.MasterField = Text(detail, QStringLiteral("masterField"), at);
        report.DetailField = Text(detail, QStringLiteral("detailField"), at);
        // Both ends of the master-detail link are required: each must name a field of its own
        // table, and a missing one is an empty name that matches none.
        if (!report.Fields.contains(report.MasterField, Qt::CaseInsensitive))
            Fail(at + QStringLiteral(".masterField"), QStringLiteral("\"%1\" is no field of the data").arg(report.MasterField));
        if (!report.DetailFields.contains(report.DetailField, Qt::CaseInsensitive))
            Fail(at + QStringLiteral(".detailField"),
                 QStringLiteral("\"%1\" is no field of the detail data").arg(report.DetailField));
    }

    // Fields and rows of a table; a field's name may not stand among the taken names either.
    void ReadTable(const QJsonObject& data, const QString& where, const QStringList& taken, QStringList& names,
                   std::vector<TrpDataType>& types, std::vector<std::vector<TrpVariant>>& table) const {
        // The output lists are expected to be empty on entry, as the width of the rows is compared
        // with the size of names further down.
        const QJsonArray fields = List(data, QStringLiteral("fields"), where, MaxDescribedFields);
        for (qsizetype f = 0; f < fields.size(); ++f) {
            const QString at = where + QStringLiteral(".fields[%1]").arg(f);
            const QJsonObject field = Object(fields[f], at);
            const QString name = Text(field, QStringLiteral("name"), at);
            if (name.isEmpty()) Fail(at + QStringLiteral(".name"), QStringLiteral("a field needs a name"));
            // Fields are looked up without regard to case later, so "Id" and "ID" would be
            // ambiguous and count as the same name.
            if (names.contains(name, Qt::CaseInsensitive) || taken.contains(name, Qt::CaseInsensitive))
                Fail(at + QStringLiteral(".name"), QStringLiteral("the field \"%1\" stands twice").arg(name));
            TrpDataType type = dtString;
            const QString typeName = Text(field, QStringLiteral("type"), at, QStringLiteral("dtString"));
            // On success the function puts the type into its second argument; an absent type is
            // read as "dtString".
            if (!DataTypeFromName(typeName, type))
                Fail(at + QStringLiteral(".type"), QStringLiteral("\"%1\" is no data type").arg(typeName));
            // Names and types grow together, so one index serves both lists.
            names << name;
            types.push_back(type);
        }
        const QJsonArray rows = List(data, QStringLiteral("rows"), where, MaxDescribedRows);
        // At this point List has already refused a table with more than MaxDescribedRows, which
        // bounds the reservation.
        table.reserve(size_t(rows.size()));
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QString at = where + QStringLiteral(".rows[%1]").arg(r);
            if (!rows[r].isArray()) Fail(at, QStringLiteral("a list of values is expected"));
            const QJsonArray values = rows[r].toArray();
            // Each row must fill each field, with null for a missing value. The loop below depends
            // on it when it uses the value's index for types.
            if (values.size() != names.size())
                Fail(at, QStringLiteral("%1 values for %2 fields").arg(values.size()).arg(names.size()));
            std::vector<TrpVariant> row;
            row.reserve(size_t(values.size()));
            // A bad value is reported with its row and column, such as "data.rows[3][1]".
            for (qsizetype v = 0; v < values.size(); ++v)
                row.push_back(Value(values[v], types[size_t(v)], at + QStringLiteral("[%1]").arg(v)));
            table.push_back(std::move(row));
        }
    }

    TrpVariant Value(const QJsonValue& value, TrpDataType type, const QString& where) const {
        // Null is accepted for each type, so it is taken out before the type is looked at.
        if (value.isNull()) return TrpVariant::Null();
        switch (type) {
        case dtBoolean:
            if (!value.isBool()) Fail(where, QStringLiteral("true, false or null is expected"));
            return TrpVariant(value.toBool());
        case dtDate:
        case dtTime:
        case dtDateTime:
            if (value.isString()) {
                // A date may come as ISO text or as a number. The text is converted to the number
                // form, a number is taken over unchanged, and both end in OfDate.
                const QDateTime iso = QDateTime::fromString(value.toString(), Qt::ISODate);
                if (!iso.isValid()) Fail(where, QStringLiteral("an ISO date is expected"));
                return TrpVariant::OfDate(DateTimeToNumber(iso));
            }
            if (!value.isDouble() || !std::isfinite(value.toDouble()))
                Fail(where, QStringLiteral("a date is expected"));
            return TrpVariant::OfDate(value.toDouble());
        default:
            break;
        }
        if (type == dtBLOB || type == dtGraphic) {
            // Called for its checks alone; the decoded bytes are dropped and the variant keeps the
            // base64 text.
            Base64(value, where); // checked here, decoded when the picture is wanted
            return TrpVariant(value.toString());
        }
        // What is neither boolean, date, picture nor number is text. A number in such a column is
        // refused, not converted.
        if (!IsNumberDataType(type)) {
            if (!value.isString()) Fail(where, QStringLiteral("a text or null is expected"));
            return TrpVariant(value.toString());
        }
        if (!value.isDouble() || !std::isfinite(value.toDouble())) Fail(where, QStringLiteral("a number or null is expected"));
        const double number = value.toDouble();
        // Currency returns before the test for whole numbers, so 12 in a currency column stays a
        // currency value.
        if (type == dtCurrency) return TrpVariant::OfCurrency(number);
        // Whole values become 64-bit integers, whichever number type the field has: 12.0 gives the
        // integer 12, 12.5 stays a double. Below 9e15, which is under 2 to the 53rd, a double
        // holds each integer exactly; larger values stay doubles.
        if (number == std::trunc(number) && std::fabs(number) < 9e15) return TrpVariant(int64_t(number));
        return TrpVariant(number);
    }

    TrpGroupDescription ReadGroup(const QJsonValue& value, const QString& where, const TrpReportDescription& report) const {
        const QJsonObject object = Object(value, where);
        TrpGroupDescription group;
        group.Field = Text(object, QStringLiteral("field"), where);
        // Groups break on the main data, so detail fields and fields of a holding report are not
        // accepted.
        if (!report.Fields.contains(group.Field, Qt::CaseInsensitive))
            Fail(where + QStringLiteral(".field"), QStringLiteral("\"%1\" is no field of the data").arg(group.Field));
        group.NewPage = Flag(object, QStringLiteral("newPage"), where);
        group.ResetPageNo = Flag(object, QStringLiteral("resetPageNo"), where);
        group.KeepTogether = Flag(object, QStringLiteral("keepTogether"), where);
        group.ReprintOnSubsequentPage = Flag(object, QStringLiteral("reprintOnSubsequentPage"), where);
        // The one group setting that is on unless the description turns it off.
        group.HeaderForOrphanedFooter = Flag(object, QStringLiteral("headerForOrphanedFooter"), where, true);
        return group;
    }

    TrpBandDescription ReadBand(const QJsonValue& value, const QString& where, const TrpReportDescription& report) const {
        // The index is cast to TrpDescribedBandKind, so a new kind has to take the same place here
        // as in the enumeration.
        static const QStringList kinds{"header",      "title",        "columnHeader", "groupHeader", "detail",
                                       "groupFooter", "columnFooter", "summary",      "footer",      "pageStyle"};
        const QJsonObject object = Object(value, where);
        TrpBandDescription band;
        // Choice would silently take a band without a kind for a "header", hence the explicit
        // check.
        if (!object.contains(QStringLiteral("kind")))
            Fail(where + QStringLiteral(".kind"), QStringLiteral("a band needs its kind"));
        band.Kind = TrpDescribedBandKind(Choice(object, QStringLiteral("kind"), where, kinds));
        if (band.Kind == dbkGroupHeader || band.Kind == dbkGroupFooter) {
            band.Group = Integer(object, QStringLiteral("group"), where, 0, 0, MaxDescribedGroups);
            // The index counts from 0 in the groups read before. With two groups 0 and 1 are
            // valid; without groups even the default 0 is refused, so a group band needs a group.
            if (band.Group >= int(report.Groups.size()))
                Fail(where + QStringLiteral(".group"), QStringLiteral("there is no group %1").arg(band.Group));
        }
        // The default is in millimetres and is stored as 13229 thousandths.
        band.Height = Thousandths(object, QStringLiteral("height"), where, 13.229);
        if (band.Height < 0) Fail(where + QStringLiteral(".height"), QStringLiteral("a height is not negative"));
        band.Dynamic = Flag(object, QStringLiteral("dynamic"), where);
        band.Save = Flag(object, QStringLiteral("save"), where);
        band.Visible = Flag(object, QStringLiteral("visible"), where, true);
        band.PrintOnFirstPage = Flag(object, QStringLiteral("printOnFirstPage"), where, true);
        band.PrintOnLastPage = Flag(object, QStringLiteral("printOnLastPage"), where, true);
        band.PrintCount = Integer(object, QStringLiteral("printCount"), where, 0, 0, 100000);
        // Only the detail band has a print count: a definition stores it for no other band, so
        // what another band was given would print differently once saved.
        if (band.Kind != dbkDetail && object.contains(QStringLiteral("printCount")))
            Fail(where + QStringLiteral(".printCount"), QStringLiteral("only the detail band has a print count"));
        band.BandsPerRecord = Integer(object, QStringLiteral("bandsPerRecord"), where, 1, 1, 1000);
        band.PrintPosition = Thousandths(object, QStringLiteral("printPosition"), where);
        band.BottomOffset = Thousandths(object, QStringLiteral("bottomOffset"), where);
        // One check covers two keys, so the message names the band and not a single field.
        if (band.PrintPosition < 0 || band.BottomOffset < 0)
            Fail(where, QStringLiteral("a print position or bottom offset is not negative"));
        const QJsonArray components = List(object, QStringLiteral("components"), where, MaxDescribedComponents);
        // One budget is shared by the band's components and those inside its regions, because the
        // limit on a single list would let each region hold the full number again. The bands of a
        // subreport start with their own.
        int budget = MaxDescribedComponents;
        for (qsizetype c = 0; c < components.size(); ++c)
            band.Components.push_back(
                ReadComponent(components[c], where + QStringLiteral(".components[%1]").arg(c), report, budget));
        return band;
    }

    TrpComponentDescription ReadComponent(const QJsonValue& value, const QString& where,
                                          const TrpReportDescription& report, int& budget, bool inRegion = false) const {
        // Counted before anything is read: with a budget of 1 the first component brings it to 0
        // and passes, the second brings it to -1 and fails.
        if (--budget < 0) Fail(where, QStringLiteral("a band holds at most %1 components").arg(MaxDescribedComponents));
        static const QStringList classes{"label", "dbText", "memo", "dbMemo", "shape", "line",
                                         "systemVariable", "variable", "calc", "dbCalc", "region", "image",
                                         "dbImage", "richText", "dbRichText", "barCode", "dbBarCode", "subReport"};
        static const QStringList alignments{"left", "right", "center", "justify"};
        const QJsonObject object = Object(value, where);
        TrpComponentDescription component;
        // As with a band's kind: without this check a component lacking its class would become a
        // "label".
        if (!object.contains(QStringLiteral("class")))
            Fail(where + QStringLiteral(".class"), QStringLiteral("a component needs its class"));
        // The order of the names above must be that of TrpDescribedComponentClass.
        component.Class = TrpDescribedComponentClass(Choice(object, QStringLiteral("class"), where, classes));
        component.Name = Text(object, QStringLiteral("name"), where);
        component.Left = Thousandths(object, QStringLiteral("left"), where);
        component.Top = Thousandths(object, QStringLiteral("top"), where);
        component.Width = Thousandths(object, QStringLiteral("width"), where);
        component.Height = Thousandths(object, QStringLiteral("height"), where);
        component.Caption = Text(object, QStringLiteral("caption"), where);
        // Read for each class, but checked only for those that show data; a variable's field is
        // checked in ReadVariable.
        component.Field = Text(object, QStringLiteral("field"), where);
        // A count needs no field: it counts the records.
        const bool counts = component.Class == dccDBCalc && component.Field.isEmpty() &&
                            object.value(QStringLiteral("dbCalcType")).toString() == QLatin1String("dcCount");
        // These classes take their content from a field and cannot do without one, except a dbCalc
        // that counts records.
        const bool dataAware = component.Class == dccDBText || component.Class == dccDBMemo ||
                               (component.Class == dccDBCalc && !counts) || component.Class == dccDBImage ||
                               component.Class == dccDBRichText || component.Class == dccDBBarCode;
        // The chain of holders is searched too, so a component in a subreport may show a field of
        // the report around it.
        if (dataAware && !KnowsField(report, component.Field))
            Fail(where + QStringLiteral(".field"), QStringLiteral("\"%1\" is no field of the data").arg(component.Field));
        component.DisplayFormat = Text(object, QStringLiteral("displayFormat"), where);
        const QJsonArray lines = List(object, QStringLiteral("lines"), where, 100000);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!lines[i].isString()) Fail(where + QStringLiteral(".lines[%1]").arg(i), QStringLiteral("a text is expected"));
            component.Lines << lines[i].toString();
        }
        const QJsonArray stops = List(object, QStringLiteral("tabStops"), where, 64);
        for (qsizetype i = 0; i < stops.size(); ++i) {
            const double stop = stops[i].toDouble(-1);
            if (!stops[i].isDouble() || stop < 0 || stop > MaxMillimetres)
                Fail(where + QStringLiteral(".tabStops[%1]").arg(i), QStringLiteral("a length in millimetres is expected"));
            // Stored as text in millimetres, in the same form as the column positions.
            component.TabStops << QString::number(stop, 'g', 10);
        }
        Font(object, where, component.Font);
        component.Alignment = TrpTextAlignment(Choice(object, QStringLiteral("alignment"), where, alignments));
        // Read only if the key is present, so that a size behaviour the description does not
        // mention is not turned into an explicit false. The colour and the transparency below are
        // treated the same way.
        if (object.contains(QStringLiteral("autoSize")))
            component.AutoSize = Flag(object, QStringLiteral("autoSize"), where);
        component.WordWrap = Flag(object, QStringLiteral("wordWrap"), where);
        component.Stretch = Flag(object, QStringLiteral("stretch"), where);
        component.BlankWhenZero = Flag(object, QStringLiteral("blankWhenZero"), where);
        component.SuppressRepeatedValues = Flag(object, QStringLiteral("suppressRepeatedValues"), where);
        component.ShiftWithParent = Flag(object, QStringLiteral("shiftWithParent"), where);
        component.StretchWithParent = Flag(object, QStringLiteral("stretchWithParent"), where);
        component.ReprintOnOverFlow = Flag(object, QStringLiteral("reprintOnOverFlow"), where);
        // A text's field in a text file: marked for saving, its place among the band's fields,
        // its length in a fixed-length file.
        component.Save = Flag(object, QStringLiteral("save"), where);
        // -1 stands for no place given, as 0 is a valid one.
        component.SaveOrder = Integer(object, QStringLiteral("saveOrder"), where, -1, -1, MaxDescribedComponents);
        component.SaveLength = Integer(object, QStringLiteral("saveLength"), where, 0, 0, MaxSaveLength);
        component.ResetGroup = Integer(object, QStringLiteral("resetGroup"), where, -1, -1, MaxDescribedGroups);
        // -1 means no group and passes even in a report without groups, where 0 is already
        // refused.
        if (component.ResetGroup >= int(report.Groups.size()))
            Fail(where + QStringLiteral(".resetGroup"), QStringLiteral("there is no group %1").arg(component.ResetGroup));
        // Just stored here; CheckBands looks for the target once the whole band is known.
        component.ShiftRelativeTo = Text(object, QStringLiteral("shiftRelativeTo"), where);
        if (object.contains(QStringLiteral("color")))
            component.Color = Color(object, QStringLiteral("color"), where, clWhite);
        if (object.contains(QStringLiteral("transparent")))
            component.Transparent = Flag(object, QStringLiteral("transparent"), where);
        // These readers are called for each component and return by themselves when the class is
        // not theirs. ReadRichText uses the lines and ReadVariable the field and the reset group,
        // so both must come after those were read.
        ReadGraphic(object, where, component);
        ReadVariable(object, where, report, component);
        ReadImage(object, where, component);
        ReadRichText(object, where, component);
        ReadBarCode(object, where, component);
        // The report being read is passed as the holder, which makes its fields known inside the
        // subreport.
        if (component.Class == dccSubReport) ReadSubReport(object, where, report, component);
        if (component.Class == dccDBCalc) {
            static const QStringList kinds{"dcCount", "dcSum", "dcMinimum", "dcMaximum", "dcAverage"};
            // Without the key the result is 1, "dcSum"; Choice alone would fall back to index 0,
            // "dcCount".
            component.DBCalcType = object.contains(QStringLiteral("dbCalcType"))
                                       ? Choice(object, QStringLiteral("dbCalcType"), where, kinds)
                                       : 1;
            component.LookAhead = Flag(object, QStringLiteral("lookAhead"), where);
        }
        if (component.Class == dccRegion) {
            // Children are read with inRegion set, so a region inside a region stops here and the
            // tree of components is one level deep. CheckBands relies on that when it collects
            // names.
            if (inRegion) Fail(where + QStringLiteral(".class"), QStringLiteral("regions do not nest"));
            component.KeepTogether = Flag(object, QStringLiteral("keepTogether"), where);
            const QJsonArray children = List(object, QStringLiteral("components"), where, MaxDescribedComponents);
            for (qsizetype c = 0; c < children.size(); ++c)
                component.Children.push_back(ReadComponent(
                    children[c], where + QStringLiteral(".components[%1]").arg(c), report, budget, true));
        }
        return component;
    }

    void ReadImage(const QJsonObject& object, const QString& where, TrpComponentDescription& component) const {
        if (component.Class != dccImage && component.Class != dccDBImage) return;
        component.Center = Flag(object, QStringLiteral("center"), where, true);
        component.MaintainAspectRatio = Flag(object, QStringLiteral("maintainAspectRatio"), where);
        component.DirectDraw = Flag(object, QStringLiteral("directDraw"), where);
        // An absent key keeps the type the component was constructed with.
        component.GraphicType = Text(object, QStringLiteral("graphicType"), where, component.GraphicType);
        if (component.Class == dccDBImage) {
            // For a dbImage the name is replaced by the form the lookup returns, and an unknown
            // one is refused. A plain image keeps the text as given.
            const QString found = rpFindGraphicType(component.GraphicType);
            if (found.isEmpty())
                Fail(where + QStringLiteral(".graphicType"),
                     QStringLiteral("one of %1 is expected").arg(rpGraphicTypeNames().join(u", ")));
            component.GraphicType = found;
        }
        QByteArray bytes;
        QString at = where + QStringLiteral(".data");
        // Embedded data wins over a file when both are present; the file is not opened then.
        if (object.contains(QStringLiteral("data"))) {
            bytes = Base64(object.value(QStringLiteral("data")), at);
        } else if (object.contains(QStringLiteral("file"))) {
            // The place is moved to ".file" so that a picture that cannot be loaded is blamed on
            // the key it came from.
            at = where + QStringLiteral(".file");
            bytes = FileBeside(object, where);
        }
        // Without data or file, or with empty data, the component stays without a picture and no
        // error is raised.
        if (bytes.isEmpty()) return;
        try {
            component.Picture.LoadFromBytes(bytes);
        } catch (const EOndaError& error) {
            Fail(at, error.Message());
        }
    }

    void ReadRichText(const QJsonObject& object, const QString& where, TrpComponentDescription& component) const {
        // A dbRichText takes its text from the data, so there is nothing to read or check here.
        if (component.Class != dccRichText) return;
        component.MailMerge = Flag(object, QStringLiteral("mailMerge"), where);
        // The sources are tried in the order file, "rtf", lines; the first key present decides,
        // and the lines are joined with CR LF. A file is decoded from code page 1252.
        if (object.contains(QStringLiteral("file")))
            component.RichText = Cp1252::Decode(FileBeside(object, where));
        else if (object.contains(QStringLiteral("rtf")))
            component.RichText = Text(object, QStringLiteral("rtf"), where);
        else
            component.RichText = component.Lines.join(QStringLiteral("\r\n"));
        // RTF the rich-text reader refuses is refused here with its reason (not printed as its
        // source); text that is no RTF passes.
        const QString refusal = RtfRefusal(Cp1252::Encode(component.RichText));
        if (!refusal.isEmpty())
            Fail(where + (object.contains(QStringLiteral("file")) ? QStringLiteral(".file")
                                                                  : QStringLiteral(".rtf")),
                 refusal);
    }

    void ReadBarCode(const QJsonObject& object, const QString& where, TrpComponentDescription& component) const {
        if (component.Class != dccBarCode && component.Class != dccDBBarCode) return;
        const QString typeName = Text(object, QStringLiteral("barCodeType"), where, QStringLiteral("Code39"));
        // The name is looked up and the type stored in one call; an absent key is read as
        // "Code39".
        if (!BarCodeTypeOfName(typeName, component.BarCodeType))
            Fail(where + QStringLiteral(".barCodeType"), QStringLiteral("\"%1\" is no bar code type").arg(typeName));
        // These settings are optional values: without the key they stay unset, which is different
        // from false. The check of the data below makes use of that difference.
        const auto flag = [&](const char* key, std::optional<bool>& value) {
            if (object.contains(QLatin1String(key))) value = Flag(object, QLatin1String(key), where);
        };
        flag("calcCheckDigit", component.CalcCheckDigit);
        flag("printHumanReadable", component.PrintHumanReadable);
        flag("bearerBars", component.BearerBars);
        // The fallback handed to Number does not come into play here, as the key is known to be
        // present; the width stays unset otherwise. The ratio below works alike.
        if (object.contains(QStringLiteral("barWidth")))
            component.BarWidth = Number(object, QStringLiteral("barWidth"), where, 0, 0.004, 0.1);
        if (object.contains(QStringLiteral("wideBarRatio")))
            component.WideBarRatio = Number(object, QStringLiteral("wideBarRatio"), where, 3, 1, 10);
        static const QStringList orientations{"leftToRight", "rightToLeft", "topToBottom", "bottomToTop"};
        component.BarCodeOrientation =
            TrpBarCodeOrientation(Choice(object, QStringLiteral("orientation"), where, orientations));
        component.AddOnCode = Text(object, QStringLiteral("addOnCode"), where);
        // The data of a dbBarCode comes from its field at run time, so only a fixed bar code is
        // checked here.
        if (component.Class == dccDBBarCode) return;
        component.BarCodeData = Text(object, QStringLiteral("data"), where);
        // An unset check digit setting counts as true for this check. The type and the setting
        // must have been read before.
        const TrpBarCodeCheck check = CheckBarCodeData(component.BarCodeType, component.BarCodeData,
                                                       component.CalcCheckDigit.value_or(true));
        // The checker's own message is preferred; the general text appears when it gives none.
        if (!check.Valid)
            Fail(where + QStringLiteral(".data"), check.Message.isEmpty() ? QStringLiteral("a bar code needs its data") : check.Message);
    }

    // The bytes of the file that "file" names in the description's folder (and within it).
    QByteArray FileBeside(const QJsonObject& object, const QString& where) const {
        const QString at = where + QStringLiteral(".file");
        const QString name = Text(object, QStringLiteral("file"), where);
        // Asks for null and not for empty: a null folder says that none was given. An empty but
        // non-null one goes on to FileInFolder.
        if (FFolder.isNull()) Fail(at, QStringLiteral("files need the description's folder"));
        return FileInFolder(FFolder, name, at, MaxDescribedPictureBytes);
    }

    // The bytes of a base64 text, at most MaxDescribedPictureBytes.
    QByteArray Base64(const QJsonValue& value, const QString& where) const {
        const QString text = value.toString();
        if (!value.isString()) Fail(where, QStringLiteral("base64 data is expected"));
        // Base64 writes 3 bytes as 4 characters, so the length of the text bounds the picture
        // before anything is decoded. With a limit of 300 bytes the text may have 300 / 3 * 4 + 4
        // = 404 characters.
        if (text.size() > MaxDescribedPictureBytes / 3 * 4 + 4) Fail(where, QStringLiteral("the picture is too large"));
        // With this option a foreign character makes decoding fail; by default Qt would skip it
        // and return altered bytes.
        const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || text.toLatin1() != QString::fromLatin1(text.toLatin1())) Fail(where, QStringLiteral("base64 data is expected"));
        return *decoded;
    }

    void ReadGraphic(const QJsonObject& object, const QString& where, TrpComponentDescription& component) const {
        static const QStringList shapes{"rectangle", "square", "roundRect", "roundSquare", "ellipse", "circle"};
        static const QStringList positions{"top", "bottom", "left", "right"};
        static const QStringList styles{"single", "double"};
        // Pen and brush are read for components of each class; shape and line settings only for
        // their own.
        component.Pen = Pen(object, where);
        component.Brush = Brush(object, where);
        if (component.Class == dccShape)
            component.Shape = TShapeType(Choice(object, QStringLiteral("shape"), where, shapes));
        if (component.Class != dccLine) return;
        // Position and style are cast from the index, so both lists must keep the order of their
        // enumerations.
        component.LinePosition = TrpLinePositionType(Choice(object, QStringLiteral("position"), where, positions));
        component.LineStyle = TrpLineStyleType(Choice(object, QStringLiteral("style"), where, styles));
        // Without the key the weight keeps its constructed value.
        if (object.contains(QStringLiteral("weight")))
            component.Weight = Number(object, QStringLiteral("weight"), where, 0.75, 0, 72);
    }

    void ReadVariable(const QJsonObject& object, const QString& where, const TrpReportDescription& report,
                      TrpComponentDescription& component) const {
        // The index into each of these lists is cast to an enumeration, so names may not be sorted
        // or inserted without changing the enumeration alike.
        static const QStringList varTypes{"vtDate",     "vtDateTime",    "vtDocumentName", "vtPrintDateTime",
                                          "vtPageCount", "vtPageSet",    "vtPageSetDesc",  "vtPageNo",
                                          "vtPageNoDesc", "vtTime"};
        static const QStringList calcTypes{"ctDate",    "ctDateTime",    "ctPrintDateTime", "ctPageCount",
                                           "ctPageSet", "ctPageSetDesc", "ctPageNo",        "ctPageNoDesc",
                                           "ctTime",    "ctCustom"};
        static const QStringList events{"veTraversal",  "veDataPipelineTraversal", "vePageStart",
                                        "vePageEnd",    "veColumnStart",           "veColumnEnd",
                                        "veReportStart", "veReportEnd",            "veGroupStart",
                                        "veGroupEnd",   "veGroupBeforeHeader",     "veGroupBeforeFooter"};
        static const QStringList computes{"none", "count", "sum"};
        switch (component.Class) {
        case dccSystemVariable:
            component.VarType = TrpVarType(Choice(object, QStringLiteral("varType"), where, varTypes));
            return;
        case dccCalc:
            // "calcType" has two vocabularies: the names beginning with "ct" for a calc, the
            // events beginning with "ve" for a variable.
            component.CalcKind = TrpCalcType(Choice(object, QStringLiteral("calcType"), where, calcTypes));
            return;
        case dccVariable:
            break;
        default:
            return;
        }
        const QString typeName = Text(object, QStringLiteral("dataType"), where, QStringLiteral("dtString"));
        // The comparison relies on the order of TrpDataType: types that stand after dtString are
        // not allowed for a variable.
        if (!DataTypeFromName(typeName, component.DataType) || component.DataType > dtString)
            Fail(where + QStringLiteral(".dataType"), QStringLiteral("\"%1\" is no data type of a variable").arg(typeName));
        component.CalcType = TrpVarEventType(Choice(object, QStringLiteral("calcType"), where, events));
        // A variable resets at the end of the report by default. Choice would fall back to the
        // first event, "veTraversal", so the default is looked up by name, at index 7.
        const int resetIndex = events.indexOf(QStringLiteral("veReportEnd"));
        component.ResetType = object.contains(QStringLiteral("resetType"))
                                  ? TrpVarEventType(Choice(object, QStringLiteral("resetType"), where, events))
                                  : TrpVarEventType(resetIndex);
        component.CalcGroup = Integer(object, QStringLiteral("calcGroup"), where, -1, -1, MaxDescribedGroups);
        const auto needsGroup = [&](TrpVarEventType type, int group, const QString& key) {
            // The group events are the last four of the list, so an earlier event needs no group.
            // An event added behind them would be treated as a group event.
            if (type < veGroupStart) return;
            if (group < 0 || group >= int(report.Groups.size()))
                Fail(where + u'.' + key, QStringLiteral("a group event needs one of the report's groups"));
        };
        needsGroup(component.CalcType, component.CalcGroup, QStringLiteral("calcGroup"));
        // The reset group was read in ReadComponent, before this method was called.
        needsGroup(component.ResetType, component.ResetGroup, QStringLiteral("resetGroup"));
        component.Compute = TrpDescribedCompute(Choice(object, QStringLiteral("compute"), where, computes));
        // Only a sum needs a field, and it must be one of the report's main fields; "none" and
        // "count" work without.
        if (component.Compute == dvcSum && !report.Fields.contains(component.Field, Qt::CaseInsensitive))
            Fail(where + QStringLiteral(".field"), QStringLiteral("\"%1\" is no field of the data").arg(component.Field));
        component.LookAhead = Flag(object, QStringLiteral("lookAhead"), where);
    }

    // Names are unique and a shift reference names a stretching component (a memo or a region) of
    // the same band; a region's components count as the band's.
    void CheckBands(const TrpReportDescription& report, const QString& prefix) const {
        // Collected over all bands, so a name is unique in the whole report. A subreport runs this
        // check on its own body and has its own set of names.
        QStringList names;
        for (size_t b = 0; b < report.Bands.size(); ++b) {
            // A flat list of the band's components, each with its path for messages. The pointers
            // stay valid because the report is not changed here. One inner loop suffices, as
            // regions do not nest.
            std::vector<std::pair<const TrpComponentDescription*, QString>> all;
            const QString band = prefix + QStringLiteral("bands[%1]").arg(b);
            for (size_t c = 0; c < report.Bands[b].Components.size(); ++c) {
                const TrpComponentDescription& component = report.Bands[b].Components[c];
                const QString at = band + QStringLiteral(".components[%1]").arg(c);
                all.emplace_back(&component, at);
                for (size_t k = 0; k < component.Children.size(); ++k)
                    all.emplace_back(&component.Children[k], at + QStringLiteral(".components[%1]").arg(k));
            }
            for (const auto& [component, at] : all) {
                // Components without a name are exempt and may occur any number of times.
                if (component->Name.isEmpty()) continue;
                if (names.contains(component->Name, Qt::CaseInsensitive))
                    Fail(at + QStringLiteral(".name"), QStringLiteral("the name \"%1\" stands twice").arg(component->Name));
                names << component->Name;
            }
            for (const auto& entry : all) {
                // Named, not bound: a structured binding cannot be captured by the lambda below
                // with every compiler the build takes.
                const TrpComponentDescription* component = entry.first;
                const QString& at = entry.second;
                const QString& target = component->ShiftRelativeTo;
                if (target.isEmpty()) continue;
                // The component that shifts is tested as well as its target; both must be of a
                // stretching class.
                if (!IsStretching(*component))
                    Fail(at + QStringLiteral(".shiftRelativeTo"), QStringLiteral("only memos and regions shift relative to another"));
                const auto found = std::find_if(all.begin(), all.end(), [&](const auto& other) {
                    return other.first->Name.compare(target, Qt::CaseInsensitive) == 0;
                });
                // The target must exist in this band, must stretch and must not be the component
                // itself. Since names are unique by now, the first match is the only one.
                const bool stretching = found != all.end() && found->first != component && IsStretching(*found->first);
                if (!stretching)
                    Fail(at + QStringLiteral(".shiftRelativeTo"), QStringLiteral("\"%1\" is no memo or region of the band").arg(target));
            }
            for (const auto& entry : all) {
                const TrpComponentDescription* component = entry.first;
                const QString& at = entry.second;
                const QString& target = component->DrillDown;
                if (target.isEmpty()) continue;
                // Excludes the subreport itself and other subreports, so a drill-down hangs on an
                // ordinary component of the same band. Names are compared without case here too.
                const auto found = std::find_if(all.begin(), all.end(), [&, component = component](const auto& other) {
                    return other.first != component && other.first->Class != dccSubReport &&
                           other.first->Name.compare(target, Qt::CaseInsensitive) == 0;
                });
                if (found == all.end())
                    Fail(at + QStringLiteral(".drillDown"), QStringLiteral("\"%1\" is no other component of the band").arg(target));
            }
        }
    }

    // Decides both which components may shift relative to another and which may be the target; a
    // class added here is accepted in both roles.
    static bool IsStretching(const TrpComponentDescription& component) {
        return component.Class == dccMemo || component.Class == dccDBMemo || component.Class == dccRegion ||
               component.Class == dccRichText || component.Class == dccDBRichText || component.Class == dccSubReport;
    }

    // Null when the caller gave no folder; FileBeside then refuses each "file" key.
    QString FFolder;
    // The reports that hold the subreport being read, outermost first.
    mutable std::vector<const TrpReportDescription*> FHolders;
};

} // namespace

// A quick test by shape alone: text that does not parse, or whose root is no object, gives false.
// The "bands" key only has to be present, so true does not mean that ReadReportDescription will
// accept the text.
bool IsReportDescription(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    return document.isObject() && document.object().contains(QStringLiteral("bands"));
}

// Each call makes its own reader, so the chain of holders starts empty.
TrpReportDescription ReadReportDescription(const QByteArray& json, const QString& folder) {
    return TReportReader(folder).Read(json);
}
