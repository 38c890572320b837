#pragma once
// Whole reports described in JSON, for the developer tool, the tests and the benchmarks: the
// paper, the passes and the page limit, the no-data behaviour, the rows a just-in-time pipeline
// serves, the groups and the bands with their components. Lengths are millimetres.
//
//   {"name": "Demo", "paper": {"width": 210, "height": 297, "margins": 6.35},
//    "passes": 2, "pageLimit": 0, "autoStop": false (true without "data"),
//    "columns": {"count": 2, "width": 90, "positions": [0, 100], "traversal": "topToBottom|leftToRight"},
//    "outline": {"enabled": true, "pageNodes": true, "visible": true},
//    "preview": {"textSearch": true, "findToolbar": false, "cachePages": false},
//    "search": {"showDialog": true, "criteria": [{"field": "CATEGORY", "operator": "soEqual|soLike|
//               soBetween|soInList|...", "value": "B", "mandatory": false, "showAllValues": true}]},
//    "noData": ["blankPage" | "blankReport", "messageOnPage", "messageDialog"],
//    "data": {"fields": [{"name": "CODE", "type": "dtString"}, {"name": "QTY", "type": "dtInteger"}],
//             "rows": [["A", 1], ["B", null]]},
//    "detailData": {"fields": [...], "rows": [...], "masterField": "CODE", "detailField": "ORDER"},
//    "groups": [{"field": "CODE", "newPage": false, "resetPageNo": false, "keepTogether": false,
//                "reprintOnSubsequentPage": false, "headerForOrphanedFooter": true}],
//    "bands": [{"kind": "header|title|columnHeader|groupHeader|detail|groupFooter|columnFooter|
//                        summary|footer|pageStyle",
//               "group": 0, "height": 20, "dynamic": false, "visible": true,
//               "printCount": 0 (the detail band only),
//               "bandsPerRecord": 1, "printOnFirstPage": true, "printOnLastPage": true,
//               "printPosition": 0, "bottomOffset": 0, "save": false,
//               "components": [
//                 {"class": "label|dbText|memo|dbMemo", "name": "Label1",
//                  "left": 0, "top": 0, "width": 50, "height": 5,
//                  "caption": "text of a label", "field": "CODE", "displayFormat": "#,0.00",
//                  "lines": ["memo line", "..."], "tabStops": [12.7, 25.4],
//                  "font": {"name": "Arial", "size": 10, "bold": false},
//                  "alignment": "left|right|center|justify", "autoSize": false, "wordWrap": false,
//                  "stretch": false, "blankWhenZero": false, "suppressRepeatedValues": false,
//                  "resetGroup": -1, "shiftWithParent": false, "stretchWithParent": false,
//                  "reprintOnOverFlow": false, "save": false, "saveOrder": -1, "saveLength": 0,
//                  "shiftRelativeTo": "Memo1", "color": "#RRGGBB", "transparent": true}]}]}
//
// Besides texts and memos a band holds
//   {"class": "shape", "shape": "rectangle|square|roundRect|roundSquare|ellipse|circle",
//    "pen": {"color": "#000000", "width": 1, "style": "solid|clear"},
//    "brush": {"color": "#FFFFFF", "style": "solid|clear"}}
//   {"class": "line", "position": "top|bottom|left|right", "style": "single|double", "weight": 1.5}
//   {"class": "systemVariable", "varType": "vtPageNo|vtPageSetDesc|...", "displayFormat": "..."}
//   {"class": "calc", "calcType": "ctPageNo|ctPageSetDesc|..."}
//   {"class": "variable", "dataType": "dtInteger", "calcType": "veTraversal|veGroupEnd|...",
//    "calcGroup": 0, "resetType": "veReportEnd|veGroupEnd|...", "resetGroup": 0,
//    "compute": "count|sum", "field": "QTY", "lookAhead": false}
// A variable's computation stands for the report's code: "count" adds 1 at each calc event,
// "sum" adds the field's value; group events take the group named by calcGroup or resetGroup.
//   {"class": "dbCalc", "field": "PRICE", "dbCalcType": "dcSum|dcCount|dcMinimum|dcMaximum|dcAverage",
//    "resetGroup": 0, "lookAhead": false, "displayFormat": "#,0.00", "blankWhenZero": false}
//   {"class": "region", "pen": {...}, "brush": {...}, "keepTogether": false, "stretch": false,
//    "components": [...]}  (its components in band coordinates; regions do not nest)
//   {"class": "image", "file": "logo.bmp" | "data": "<base64>", "autoSize": false, "stretch": false,
//    "center": true, "maintainAspectRatio": false, "directDraw": false}
//   {"class": "dbImage", "field": "PHOTO", "graphicType": "Bitmap", ...the image's flags}
//   {"class": "richText", "rtf": "{\\rtf1 ...}" | "file": "letter.rtf" | "lines": [...],
//    "mailMerge": false, "stretch": true}  (text that is no RTF prints as plain text)
//   {"class": "dbRichText", "field": "NOTES", "stretch": true}
//   {"class": "barCode", "barCodeType": "EAN_13|UPC_A|Code39|Code128|Codabar|Int2of5|...",
//    "data": "978020137962", "addOnCode": "12", "calcCheckDigit": true, "printHumanReadable": true,
//    "barWidth": 0.013, "wideBarRatio": 3, "orientation": "leftToRight|rightToLeft|topToBottom|
//    bottomToTop", "bearerBars": false}  (the bar width in inches)
//   {"class": "dbBarCode", "field": "CODE", ...the bar code's settings but "data"}
//   {"class": "subReport", "name": "Items", "printBehavior": "child|section|fixed", "newPrintJob": false,
//    "resetPageNo": true, "keepTogether": false, "parentWidth": true, "parentPrinterSetup": true,
//    "traverseAllData": false, "drillDown": "More", "expandAll": false, "outlineNode": true,
//    "report": {"data": {"fields": [...], "rows": [...], "masterField": "ORDER", "detailField": "ORDER_NO"},
//               "detailData": {...}, "columns": {...}, "groups": [...], "bands": [...]}}
// A subreport prints a report of its own (its "report", read as the main report's data, details,
// columns, groups and bands) inside the band: "child" under each print of the band (a master's
// row), "fixed" in its Width x Height, "section" on pages of its own that restart their numbers
// unless resetPageNo is false (newPrintJob makes a section). Its rows may be linked to the rows of
// the report that holds it: each run prints the rows whose detailField equals the holder's
// masterField (both in key order). Its components take their fields from its own data, else from
// the holders'. "drillDown" names a component of the same band (child subreports only) that
// expands the subreport when clicked in the preview; expandAll prints every run expanded.
// A picture's or a rich text's file name is taken relative to the description's folder and may not
// lead out of it (no absolute name, no ".." beyond it, no link pointing out); a description read
// without a folder takes pictures inline only. RTF that the rich-text reader refuses (nested
// deeper than its bound, too many colours or fonts) is refused with the reader's reason.

// A text component with "save" (in a band with "save") is a field of a text file: its band's
// line holds the band's saved texts in their order, which "saveOrder" changes (its place among
// them, from 0), and a fixed-length file pads or cuts it to "saveLength" characters.

// Rows hold one value per field: a number, a text, true or false, or null; a date field takes
// an ISO date ("2026-12-13", "2026-12-13T10:30:00") or a date-time number, a dtBLOB or dtGraphic
// field the base64 of its bytes (a DB image's picture).
//
// A description that is no JSON or holds a value of the wrong kind is refused with a clear
// error (EOndaError naming the place); sizes are bounded (the limits below).

#include "DisplayFormat.h"
#include "BarCode.h"
#include "DrawCommand.h"
#include "Picture.h"
#include "ReportUtils.h"
#include "SearchCriterion.h"
#include "TextFileDevice.h"
#include "ReportVariant.h"
#include "Variables.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class TrpPrinterSetup;

constexpr qint64 MaxReportDescriptionBytes = 32 << 20;
constexpr int MaxDescribedFields = 256;
constexpr int MaxDescribedRows = 1000000;
constexpr int MaxDescribedGroups = 32;
constexpr int MaxDescribedBands = 64;
constexpr int MaxDescribedComponents = 1000; // per band, a region's components included
constexpr qint64 MaxDescribedPictureBytes = 16 << 20; // a picture or a rich text file
constexpr int MaxDescribedSubReportDepth = 4;          // subreports within subreports

enum TrpDescribedBandKind : uint8_t {
    dbkHeader, dbkTitle, dbkColumnHeader, dbkGroupHeader, dbkDetail,
    dbkGroupFooter, dbkColumnFooter, dbkSummary, dbkFooter, dbkPageStyle
};

enum TrpDescribedComponentClass : uint8_t {
    dccLabel, dccDBText, dccMemo, dccDBMemo, dccShape, dccLine, dccSystemVariable, dccVariable, dccCalc,
    dccDBCalc, dccRegion, dccImage, dccDBImage, dccRichText, dccDBRichText, dccBarCode, dccDBBarCode, dccSubReport
};

// What a described variable does at its calc event (the report's code in a print form).
enum TrpDescribedCompute : uint8_t { dvcNone, dvcCount, dvcSum };

struct TrpReportDescription;

struct TrpComponentDescription {
    TrpDescribedComponentClass Class = dccLabel;
    QString Name;
    int Left = 0, Top = 0, Width = 0, Height = 0; // thousandths of a millimetre
    QString Caption;                               // a label's text
    QString Field;                                 // the field of a database text or memo
    QString DisplayFormat;
    QStringList Lines;    // a memo's lines
    QStringList TabStops; // in millimetres, as written
    TrpFont Font;
    TrpTextAlignment Alignment = taLeftJustified;
    std::optional<bool> AutoSize; // absent: the class's own default
    bool WordWrap = false, Stretch = false, BlankWhenZero = false,
         SuppressRepeatedValues = false, ShiftWithParent = false, StretchWithParent = false,
         ReprintOnOverFlow = false;
    int ResetGroup = -1; // index into the groups
    // Texts: saved into text files, at a place among the band's saved texts (-1: as added),
    // that long in a fixed-length file.
    bool Save = false;
    int SaveOrder = -1;
    int SaveLength = 0;
    QString ShiftRelativeTo;
    std::optional<TColor> Color; // absent: the class's own background
    std::optional<bool> Transparent;
    // Shapes and lines.
    TShapeType Shape = stRectangle;
    TCanvasPen Pen;
    TCanvasBrush Brush;
    TrpLinePositionType LinePosition = lpTop;
    TrpLineStyleType LineStyle = lsSingle;
    std::optional<double> Weight; // points; absent: from the pen
    // Variables and calculated texts.
    TrpVarType VarType = vtDate;
    TrpCalcType CalcKind = ctDate;
    TrpDataType DataType = dtString;
    TrpVarEventType CalcType = veTraversal, ResetType = veReportEnd;
    int CalcGroup = -1;
    TrpDescribedCompute Compute = dvcNone;
    bool LookAhead = false;
    // Database calculations.
    int DBCalcType = 1; // dcSum
    // Regions.
    bool KeepTogether = false;
    std::vector<TrpComponentDescription> Children;
    // Images.
    TrpPicture Picture; // an image's picture
    QString GraphicType = QStringLiteral("Bitmap");
    bool Center = true, MaintainAspectRatio = false, DirectDraw = false;
    // Rich texts.
    QString RichText; // RTF or plain text
    bool MailMerge = false;
    // Bar codes: the settings given (absent: the type's own).
    TrpBarCodeType BarCodeType = bcCode39;
    QString BarCodeData, AddOnCode;
    std::optional<bool> CalcCheckDigit, PrintHumanReadable, BearerBars;
    std::optional<double> BarWidth, WideBarRatio; // inches; a ratio
    TrpBarCodeOrientation BarCodeOrientation = orLeftToRight;
    // Subreports (KeepTogether above too): the behaviour as TrpPrintBehaviorType counts it
    // (pbChild 0, pbSection 1, pbFixed 2), its settings and its own report.
    int PrintBehavior = 0;
    bool NewPrintJob = false, ResetPageNo = true, ParentWidth = true, ParentPrinterSetup = true,
         TraverseAllData = false, ExpandAll = false, OutlineNode = true;
    QString DrillDown; // the name of the band's component that expands it
    std::shared_ptr<TrpReportDescription> SubReport;
};

struct TrpBandDescription {
    TrpDescribedBandKind Kind = dbkDetail;
    int Group = 0; // group bands: index into the groups
    int Height = 0;
    bool Dynamic = false, Visible = true, PrintOnFirstPage = true, PrintOnLastPage = true;
    bool Save = false; // its saved texts are a line of a text file
    int PrintCount = 0, BandsPerRecord = 1;
    int PrintPosition = 0, BottomOffset = 0;
    std::vector<TrpComponentDescription> Components;
};

struct TrpGroupDescription {
    QString Field;
    bool NewPage = false, ResetPageNo = false, KeepTogether = false, ReprintOnSubsequentPage = false,
         HeaderForOrphanedFooter = true;
};

// A search criterion: the rows printed are those whose field matches every criterion that has a
// value (or is mandatory); "like" takes % for any text and _ for one character; "between" and the
// lists take their values separated by commas; texts compare without regard to case.
struct TrpSearchDescription {
    QString Field;
    TrpSearchOperatorType Operator = soEqual;
    QString Value;
    bool Mandatory = false, ShowAllValues = true;
};

struct TrpReportDescription {
    TrpReportDescription();
    ~TrpReportDescription();
    TrpReportDescription(TrpReportDescription&&) noexcept;
    TrpReportDescription& operator=(TrpReportDescription&&) noexcept;

    QString Name;
    std::unique_ptr<TrpPrinterSetup> Setup; // paper, orientation and margins (no printer list); none in a subreport
    bool TwoPass = false, AutoStop = false;
    // Columns: their number, width and left edges (thousandths; none: evenly), the order of the
    // detail band's records.
    int Columns = 1;
    int ColumnWidth = 0;
    QStringList ColumnPositions; // millimetres, as written
    bool ColumnsLeftToRight = false;
    // The outline of the pages.
    bool Outline = true, OutlinePageNodes = true, OutlineVisible = true;
    // The preview: text search allowed, its find toolbar shown at once, pages kept in the page
    // cache.
    bool TextSearch = true, FindToolbar = false, CachePages = false;
    // Search criteria, asked in a dialog before printing when ShowSearchDialog is set.
    std::vector<TrpSearchDescription> Search;
    bool ShowSearchDialog = false;
    int PageLimit = 0;
    bool BlankReport = false, MessageOnPage = false, MessageDialog = false;
    bool HasData = false; // a pipeline serves the rows
    QStringList Fields;
    std::vector<TrpDataType> FieldTypes;
    std::vector<std::vector<TrpVariant>> Rows;
    // Details of the rows (master-detail): the detail band runs over them, each master's details
    // being those whose DetailField equals the master's MasterField.
    bool HasDetailData = false;
    QStringList DetailFields;
    std::vector<TrpDataType> DetailFieldTypes;
    std::vector<std::vector<TrpVariant>> DetailRows;
    QString MasterField, DetailField;
    // A subreport's rows linked to the rows of the report that holds it: those whose LinkField
    // equals the holder's LinkMasterField.
    QString LinkMasterField, LinkField;
    std::vector<TrpGroupDescription> Groups;
    std::vector<TrpBandDescription> Bands;
};

// Whether the JSON's root object describes a report (it holds "bands") rather than pages.
bool IsReportDescription(const QByteArray& json);
// EOndaError on a description it cannot take. Picture and rich text files are read from folder
// (none: no files).
TrpReportDescription ReadReportDescription(const QByteArray& json, const QString& folder = QString());
