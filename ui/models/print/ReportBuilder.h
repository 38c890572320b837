#pragma once
// The report of a print form: its layout is a report definition the program ships in its data
// folder (data/print, the engine's text form), loaded through the engine's definition loader
// over the just-in-time pipelines the form makes here; the form then finds the components by
// name (Get) to fill them in before printing. The builder owns the components, the report and
// the pipelines. Until a layout is loaded the report is every print form's empty report:
// millimetres, A4 portrait with margins of 6.35 mm, document name "Report", two passes, no auto
// stop, printed on the screen until told otherwise.

#include "DrawCommand.h"
#include "ReportVariant.h"

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class TrpBand;
class TrpComponent;
class TrpGroup;
class TrpJITPipeline;
class TrpOwner;
class TrpPrinterList;
class TrpReport;

class TrpReportBuilder {
public:
    explicit TrpReportBuilder(const TrpPrinterList& printers, const QString& name = QStringLiteral("Report"));
    ~TrpReportBuilder();
    TrpReportBuilder(const TrpReportBuilder&) = delete;
    TrpReportBuilder& operator=(const TrpReportBuilder&) = delete;

    TrpReport& Report() const { return *FReport; }
    TrpOwner& Owner() const { return *FOwner; }

    // A just-in-time pipeline with fields of those names (strings unless types says otherwise;
    // initial index 0, no records yet); the first one made is the one the layout's report and
    // components name. Make them before the layout is loaded.
    TrpJITPipeline& AddPipeline(const QString& name, const QStringList& fields,
                                const std::vector<TrpDataType>& types = {});
    TrpJITPipeline* Pipeline() const { return FPipeline; }

    // The layout file's definition read into the report over the pipelines made, and the names
    // given found, each of the class it must be (the components the form fills in); the labels
    // of captions take the program's texts by number. EOndaError naming the file for a file
    // that is missing, cannot be read, is damaged (message 129, the file and the loader's
    // error) or lacks one of the names. The report prints one copy until its form gives it the
    // application printer's count: a count the layout stores is not taken.
    struct TRequired {
        const char* Name;
        bool (*IsOfClass)(const TrpComponent*);
    };
    void Load(const QString& fileName, const std::vector<TRequired>& required = {},
              std::initializer_list<std::pair<const char*, int>> captions = {});
    template <class T> static TRequired Required(const char* name) {
        return {name, [](const TrpComponent* c) { return dynamic_cast<const T*>(c) != nullptr; }};
    }

    // The component of that name; EOndaError when there is none or it is of another class.
    TrpComponent& Find(const QString& name) const;
    template <class T>
    T& Get(const QString& name) const {
        auto* component = dynamic_cast<T*>(&Find(name));
        if (!component) WrongClass(name);
        return *component;
    }
    bool Has(const QString& name) const;
    // The group of that component name and its bands; EOndaError when there is none.
    TrpGroup& Group(const QString& name) const;
    TrpBand& GroupHeader(const QString& name) const;
    TrpBand& GroupFooter(const QString& name) const;

private:
    [[noreturn]] void WrongClass(const QString& name) const;

    std::unique_ptr<TrpOwner> FOwner;
    std::vector<std::unique_ptr<TrpJITPipeline>> FPipelines;
    TrpJITPipeline* FPipeline = nullptr;
    QString FLayoutFile;
    std::unique_ptr<TrpReport> FReport; // freed first: it refers to the pipelines
};

// Millimetres as the report's lengths (thousandths).
constexpr int rbMM(double millimetres) {
    return int(millimetres * 1000 + (millimetres < 0 ? -0.5 : 0.5));
}

// The file of a print form's layout in the program's data folder (folder "print"), or in the
// folder given when it is not empty.
QString PrintLayoutFile(const QString& name, const QString& folder = QString());
