#pragma once
// Reports the print forms build in code. A form describes each band as a table of items
// (labels, database texts and memos, shapes, lines, regions, images, page numbers, sums), in
// millimetres, and the builder makes the components, named so that the form finds them again
// by name (Get) to fill them in before printing. The builder owns the components, the report
// and the just-in-time pipelines it made; the report is set up as every print form's report:
// millimetres, A4 portrait with margins of 6.35 mm, document name "Report", two passes, no
// auto stop, printed on the screen until told otherwise.

#include "DrawCommand.h"
#include "ReportVariant.h"

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class TrpBand;
class TrpComponent;
class TrpGroup;
class TrpJITPipeline;
class TrpOwner;
class TrpPrinterList;
class TrpReport;

// What an item of a band's table makes.
enum TrbItemKind : uint8_t {
    rbLabel,     // Text is the caption
    rbDBText,    // Text is the field of the report's pipeline
    rbMemo,      // Text is the memo's text (lines separated by "\n")
    rbDBMemo,    // Text is the field
    rbShape,     // a rectangle
    rbLine,      // a line at the top of its box (Vertical: at its left)
    rbRegion,    // a region; items name it as their Region
    rbImage,     // an empty picture the form loads
    rbPageNo,    // the page number
    rbPageCount, // the number of pages
    rbDBSum,     // the sum of the field, reset by the group ResetGroup
};

// One item of a band's table. Lengths in millimetres.
struct TrbItem {
    TrbItemKind Kind = rbLabel;
    QString Name; // the component's name and user name; empty: the builder names it
    QString Text;
    double Left = 0, Top = 0, Width = 0, Height = 0;
    int FontSize = 8;
    bool Bold = false;
    QString FontName = QStringLiteral("Arial");
    TrpTextAlignment Alignment = taLeftJustified;
    bool AutoSize = true; // texts; a fixed width needs false
    bool WordWrap = false;
    bool Stretch = false; // memos and regions grow with their text
    bool Visible = true;
    bool Transparent = true; // texts: the background shows through
    QString DisplayFormat;
    std::optional<TColor> Brush; // shapes and regions: filled with the colour, else clear
    bool Pen = true;             // shapes and regions: outlined
    TColor PenColor = clBlack;
    bool Vertical = false;    // lines
    QString Region;           // the region the item belongs to
    bool StretchWithParent = false;
    int ResetGroup = -1; // sums
};

class TrpReportBuilder {
public:
    explicit TrpReportBuilder(const TrpPrinterList& printers, const QString& name = QStringLiteral("Report"));
    ~TrpReportBuilder();
    TrpReportBuilder(const TrpReportBuilder&) = delete;
    TrpReportBuilder& operator=(const TrpReportBuilder&) = delete;

    TrpReport& Report() const { return *FReport; }
    TrpOwner& Owner() const { return *FOwner; }

    // A just-in-time pipeline with string fields of those names (initial index 0, no
    // records yet); the first one made becomes the report's pipeline.
    TrpJITPipeline& AddPipeline(const QString& name, const QStringList& fields,
                                const std::vector<TrpDataType>& types = {});
    TrpJITPipeline* Pipeline() const { return FPipeline; }

    // A group breaking on a field of the report's pipeline, or (custom) on the text of the
    // component of that name, looked up by Finish. Groups nest in the order they are added
    // (the first is the outermost). Returns the group's index.
    int AddGroup(const QString& field, bool keepTogether = false, bool reprintOnSubsequentPage = false);
    int AddCustomGroup(const QString& componentName, bool reprintOnSubsequentPage = false);
    TrpGroup& Group(int index) const;

    // The band of the kind (TrpBandType: 0 header, 3 group header, 4 detail, 5 group footer,
    // 8 footer...) of that group, made when missing, with its height in millimetres.
    TrpBand& Band(int kind, double height, int group = 0, bool dynamic = false);
    // The items of a table, made in order on the band; returns the last one made.
    TrpComponent* Add(TrpBand& band, std::initializer_list<TrbItem> items);
    TrpComponent* Add(TrpBand& band, const TrbItem& item);

    // The component of that name; EOndaError when there is none or it is of another class.
    TrpComponent& Find(const QString& name) const;
    template <class T>
    T& Get(const QString& name) const {
        auto* component = dynamic_cast<T*>(&Find(name));
        if (!component) WrongClass(name);
        return *component;
    }
    bool Has(const QString& name) const;

    // The custom groups find their components; every group gets its bands. Call once, after
    // the last item.
    void Finish();

private:
    [[noreturn]] static void WrongClass(const QString& name);

    std::unique_ptr<TrpOwner> FOwner;
    std::vector<std::unique_ptr<TrpJITPipeline>> FPipelines;
    TrpJITPipeline* FPipeline = nullptr;
    std::vector<std::pair<int, QString>> FCustomBreaks;
    std::unique_ptr<TrpReport> FReport; // freed first: it refers to the pipelines
    int FAnonymous = 0;
};

// Millimetres as the report's lengths (thousandths).
constexpr int rbMM(double millimetres) {
    return int(millimetres * 1000 + (millimetres < 0 ? -0.5 : 0.5));
}
