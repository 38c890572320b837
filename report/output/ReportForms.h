#pragma once
// The engine's forms by kind: the engine asks the registry for the form that implements a
// kind (preview, print dialog, cancel dialog, no-data dialog) and never names a concrete
// form. The Qt forms (report/view) register themselves through RegisterReportForms; tests
// register scripted forms. A later registration of a kind replaces the earlier one; a kind
// nobody registered gives no form.

#include "BackgroundPrintSettings.h"
#include "AutoSearchDialogModel.h"
#include "CancelDialog.h"
#include "Page.h"
#include "TemplateDialogModel.h"
#include "Units.h"

#include <QString>
#include <functional>
#include <memory>

class TrpPrinter;
class TrpProducer;

enum class TrpFormKind { Previewer, PrintDialog, CancelDialog, NoDataDialog, PositionDialog, BandPositionDialog,
                         CalcOrderDialog, AutoSearchDialog, TextSearchSettingsDialog, TemplateDialog,
                         TemplateErrorDialog };

// Modal results of the engine's forms.
constexpr int rpModalOk = 1;
constexpr int rpModalCancel = 2;
constexpr int rpModalIgnore = 5;
constexpr int rpModalIgnoreAll = 8;

class TrpForm {
public:
    virtual ~TrpForm() = default;
    int LanguageIndex = 0;
    TrpProducer* Report = nullptr; // the report the form works for (not owned)
    // The form's cancel handler (the producer cancels the report).
    std::function<void()> OnCancelHandler;
    void DoCancel() {
        if (OnCancelHandler) OnCancelHandler();
    }
    void SetLanguage(int index) {
        LanguageIndex = index;
        LanguageChanged();
    }
    virtual void LanguageChanged() {}
};

// The print dialog's contract: it works on the printer's set-up (printer, copies,
// collation) and on the page request; OK leaves the choices there.
class TrpCustomPrintDialog : public TrpForm {
public:
    TrpPrinter* Printer = nullptr;             // not owned
    TrpPageRequest* PageRequest = nullptr;     // not owned
    int RequestedPage = 1;                     // the current page, for "Current Page"
    QString DeviceType;
    bool PrinterChanged = false;
    // File output: whether the dialog offers it, and what was chosen (the class in DeviceType,
    // the file in TextFileName or ArchiveFileName).
    bool AllowPrintToFile = false;
    bool AllowPrintToArchive = false;
    bool AllowPrintToPdf = false;
    bool PrintToFile = false;
    bool PrintToArchive = false;
    QString TextFileName;
    QString ArchiveFileName;
    QString DeviceFileExtension;
    QString DeviceFileFilter;
    // The report's background printing: offered when enabled (and the report's owner is not
    // being designed), chosen by its active flag; the report takes the choice on OK.
    TrpBackgroundPrintSettings BackgroundPrintSettings;
    bool Designing = false;
    // What ShowModal answered, set before the producer's close event; 0 until then.
    int ModalResult = 0;
    // Shows the dialog; rpModalOk or rpModalCancel.
    virtual int ShowModal() = 0;
};

// The cancel dialog's contract: the progress model, shown modally with a start handler that
// runs the print from within the dialog, or shown and left open while the print runs.
class TrpCustomCancelDialog : public TrpForm, public TrpCancelDialog {
public:
    // Shows the dialog and runs start from within it; returns when the dialog closes.
    virtual void ShowModalAndStart(std::function<void()> start) = 0;
    virtual void Show() = 0;
    virtual void Close() = 0;
};

// The preview's contract (the previewer forms come with the preview).
class TrpCustomPreviewer : public TrpForm {
public:
    // The window's caption becomes the report's document name whenever it is activated.
    bool TakeDocumentName = false;
    virtual void ShowModalAndStart(std::function<void()> start) = 0;
    virtual void Show() = 0;
    // The start of a modal preview failed with this text (the producer passes the error on
    // once the window has closed): a previewer may show it while it is open.
    virtual void StartFailed(const QString& message) { (void)message; }
};

// The position dialog of a report component: it edits the values in Units and applies them
// through OnApply (the model's operation), never the component itself.
class TrpCustomPositionDialog : public TrpForm {
public:
    TrpCommunicator* Component = nullptr; // not owned
    TrpUnitType Units = utInches;
    double Left = 0, Top = 0, Width = 0, Height = 0;
    bool ParentWidth = false, ParentHeight = false;
    std::function<void(TrpCustomPositionDialog&)> OnApply;
    virtual int ShowModal() = 0;
};

// The position dialog of a band: height, bottom offset and print position in Units, and the
// print count.
class TrpCustomBandPositionDialog : public TrpForm {
public:
    TrpCommunicator* Band = nullptr; // not owned
    TrpUnitType Units = utInches;
    double Height = 0, BottomOffset = 0, PrintPosition = 0;
    int PrintCount = 0;
    std::function<void(TrpCustomBandPositionDialog&)> OnApply;
    virtual int ShowModal() = 0;
};

// The calculation-order dialog of a band's variables.
class TrpCustomCalcOrderDialog : public TrpForm {
public:
    TrpCommunicator* Band = nullptr; // not owned
    virtual int ShowModal() = 0;
};

// The dialog that tells the user that a report found no data.
class TrpCustomNoDataDialog : public TrpForm {
public:
    virtual int ShowModal() = 0;
};

// The search dialog: it asks for the values of the report's search criteria (its model holds
// them) and writes them back on OK, which it allows only when every value is valid.
class TrpCustomAutoSearchDialog : public TrpForm {
public:
    TrpAutoSearchDialogModel Model;
    // Shows the dialog; rpModalOk or rpModalCancel.
    virtual int ShowModal() = 0;
};

// The dialog that picks a template by name among the records of a pipeline of templates, to open
// one or to save under a name (its model).
class TrpCustomTemplateDialog : public TrpForm {
public:
    TrpTemplateDialogModel Model;
    QString GetTemplateName() const { return Model.TemplateName; }
    void SetTemplateName(const QString& name) { Model.TemplateName = name; }
    const QStringList& GetTemplateNames() const { return Model.TemplateNames; }
    void SetDataPipeline(TrpDataPipeline* pipeline) { Model.DataPipeline = pipeline; }
    // Shows the dialog; rpModalOk with the name chosen, or rpModalCancel.
    virtual int ShowModal() = 0;
};

// The dialog a template load shows for an item of the definition it cannot read: rpModalIgnore
// reads on, rpModalCancel refuses the definition, rpModalIgnoreAll reads on without asking again
// in that load. For a definition that cannot be read at all it offers Cancel only.
class TrpCustomTemplateErrorDialog : public TrpForm {
public:
    TrpTemplateErrorDialogModel Model;
    QString GetMessage() const { return Model.Message; }
    void SetMessage(const QString& message) { Model.Message = message; }
    virtual int ShowModal() = 0;
};

using TrpFormFactory = std::function<std::unique_ptr<TrpForm>()>;
void RegisterFormClass(TrpFormKind kind, TrpFormFactory factory);
void UnregisterFormClass(TrpFormKind kind);
// The factory of the kind; empty when none is registered, and on any thread but the main one.
TrpFormFactory GetFormClass(TrpFormKind kind);
// A new form of the kind when one is registered and of the class T; nullptr otherwise.
template <class T>
std::unique_ptr<T> CreateReportForm(TrpFormKind kind) {
    const TrpFormFactory factory = GetFormClass(kind);
    if (!factory) return nullptr;
    std::unique_ptr<TrpForm> form = factory();
    if (auto* typed = dynamic_cast<T*>(form.get())) {
        form.release();
        return std::unique_ptr<T>(typed);
    }
    return nullptr;
}
