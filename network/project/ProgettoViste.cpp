// The project's commands besides editing: the find command, the project dialog, the
// bill-of-materials view in its three scopes, the test points of a scope, the print dialogs,
// the navigation of the calculation view, the return to the figures a failed calculation
// stopped at, and the cable style applied on every sheet.

#include "Progetto.h"

#include "Cavi.h"
#include "DateTime.h"
#include "DialoghiProgetto.h"
#include "Dispositivi.h"
#include "Figure.h"
#include "Foglio.h"
#include "GruppoFogli.h"
#include "Localizzazione.h"
#include "TestPoint.h"
#include "UIServices.h"

#include <QLocale>
#include <algorithm>

namespace {

// ---- the project dialog ------------------------------------------------------------------------

// A date-time number as the dialog shows it: the long date, as the program's locale (its
// nation's) writes it, and the time of day.
QString LongDateTimeText(double number) {
    const QDateTime dateTime = NumberToDateTime(number);
    if (!dateTime.isValid()) return QString();
    // A default-constructed QLocale takes the application's default locale, so the date follows
    // what the program has set there. The time has a fixed pattern and does not.
    const QLocale locale;
    return locale.toString(dateTime.date(), QLocale::LongFormat) + QLatin1Char(' ') +
           dateTime.time().toString(QStringLiteral("HH:mm:ss"));
}

// The rows are copies, so the form can edit them freely and a cancelled dialog leaves the
// project's list as it was.
std::vector<TActivityRow> ActivityRows(const TListAttivita& activities) {
    std::vector<TActivityRow> rows;
    for (const auto& activity : activities)
        rows.push_back({activity->DateTime, activity->Description});
    return rows;
}

// The way back from ActivityRows: a fresh list in the order of the rows, owned by the caller,
// which replaces the old list as a whole.
std::unique_ptr<TListAttivita> ActivitiesOf(const std::vector<TActivityRow>& rows) {
    auto activities = std::make_unique<TListAttivita>();
    for (const TActivityRow& row : rows) {
        auto activity = std::make_unique<TAttivita>();
        activity->DateTime = row.DateTime;
        activity->Description = row.Description;
        activities->Add(std::move(activity));
    }
    return activities;
}

// ---- the print dialogs ---------------------------------------------------------------------

// The calculation without its messages while the guard lives; the driver's own setting comes
// back however it ends.
class TQuietCalculation {
public:
    // The present setting is saved in the initialiser list, before the body switches it off; saved
    // afterwards, it would be false each time.
    explicit TQuietCalculation(TCalcoloDistribuzione& calculation)
        : FCalculation(calculation), FInteractive(calculation.GetInteractive()) {
        calculation.SetInteractive(false);
    }
    ~TQuietCalculation() { FCalculation.SetInteractive(FInteractive); }
    // A copy would write the setting back a second time, at its own end, so copying is ruled out.
    TQuietCalculation(const TQuietCalculation&) = delete;
    TQuietCalculation& operator=(const TQuietCalculation&) = delete;

private:
    TCalcoloDistribuzione& FCalculation;
    bool FInteractive;
};

// The form's result is not looked at, since nothing comes back from it into the project.
void ShowPrintDialog(const QString& formName, const TProgetto& project) {
    TPrintForm form;
    form.Form = formName;
    form.Project = &project;
    UIServices().ShowForm(form);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Search

void TProgetto::Find() {
    // A cancelled criteria dialog starts no search.
    if (FSearch->EditCriteria(*this)) FindNextAndShow();
}

// Moves the search on by one step and shows the result. The position is kept in FSearch between
// calls, so repeated calls walk from match to match.
void TProgetto::FindNextAndShow() {
    const TCriteriRicerca::TStep step = FSearch->FindNext(*this);
    switch (step.Result) {
    case TCriteriRicerca::frNotFound:
        UIServices().MessageBox(TMsgKind::Information, QString(), MessageText(278), TMsgButtons::Ok);
        return;
    case TCriteriRicerca::frEndReached:
        if (UIServices().MessageBox(TMsgKind::Information, QString(), MessageText(279), TMsgButtons::YesNo) ==
            TMsgResult::Yes) {
            // The restart has to come before the repeated call, which would otherwise meet the
            // same end again. Answering no leaves the search where it is.
            FSearch->Restart();
            FindNextAndShow();
        }
        return;
    case TCriteriRicerca::frFound:
        break;
    default:
        return;
    }

    // A found step is expected to carry its sheet; it is dereferenced without a test.
    TFoglio& sheet = *step.Sheet;
    if (&sheet != FCurrentSheet) {
        SetCurrentSheet(&sheet, false);
        NotifyShowSheet(sheet);
    }
    // A device: its symbol; a cable: its segments and inner nodes, without the ports at its ends.
    std::vector<TFigure*> figures;
    // A device without a symbol adds no figure; its sheet is still shown and redrawn.
    if (step.Device && step.Device->SymbolFigure) figures.push_back(&step.Device->SymbolFigure->Figure());
    // A path of five entries gives the three at positions 1 to 3. One of two entries is all ends,
    // so nothing is selected.
    if (step.Cable && step.Cable->Path.size() > 2)
        figures.assign(step.Cable->Path.begin() + 1, step.Cable->Path.end() - 1);
    // The test for figures also protects front() below, which needs a non-empty vector.
    if (TProjectDrawingView* view = ViewOf(sheet); view && !figures.empty()) {
        view->SelectFigures(figures);
        view->ScrollToFigure(*figures.front());
    }
    if (TSheetDrawing* drawing = sheet.SheetDrawing()) drawing->Refresh();
}

// ---------------------------------------------------------------------------------------------
// The project dialog

bool TProgetto::EditProperties() {
    // The form works on copies of the fields. They are written back after OK, so a cancelled
    // dialog returns false with the project unchanged.
    TProjectParamsForm form;
    // The two dates and their texts are for display; they are not read back from the form.
    form.CreationDate = CreationDate;
    form.SaveDate = SaveDate;
    form.CreationDateText = CaptionText(117) + QStringLiteral(": ") + LongDateTimeText(CreationDate);
    form.SaveDateText = CaptionText(118) + QStringLiteral(": ") + LongDateTimeText(SaveDate);
    form.Name = Name;
    form.Author = Author;
    form.Description = Description;
    form.Release = Release;
    form.Activities = ActivityRows(*FActivities);
    form.OfferNumber = OfferNumber;
    form.OfferDate = OfferDate;
    form.OrderNumber = OrderNumber;
    form.OrderDate = OrderDate;
    form.Installation = Installation;
    form.Customer = Customer;
    form.Installer = Installer;
    if (UIServices().ShowForm(form) != ModalResultOk) return false;

    // The form refuses an empty name; a name that comes back empty all the same is not taken.
    if (!form.Name.isEmpty()) Name = form.Name;
    Author = form.Author;
    Description = form.Description;
    Release = form.Release;
    OfferNumber = form.OfferNumber;
    OfferDate = form.OfferDate;
    OrderNumber = form.OrderNumber;
    OrderDate = form.OrderDate;
    Installation = form.Installation;
    Customer = form.Customer;
    Installer = form.Installer;
    // The activities are replaced as a whole, even when none was edited, and OK marks the project
    // as modified without comparing any field.
    SetActivities(ActivitiesOf(form.Activities));
    SetModified(true);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The bill-of-materials view

void TProgetto::ShowGroupBOM(TGruppoFogli& group) {
    // The frame is optional: without it the command does nothing. The node is set first, then its
    // own materials, then the total over the group's unfrozen sheets and material lists.
    if (!FMaterialsFrame) return;
    FMaterialsFrame->ShowNode(&group, nullptr);
    FMaterialsFrame->SetNodeMaterials(group.Materials());
    FMaterialsFrame->ShowTotal(group.CollectUnfrozenSheets(), group.CollectMaterialLists());
}

void TProgetto::ShowProjectBOM() {
    if (!FMaterialsFrame) return;
    // Two null pointers stand for the project itself, the node above all groups and sheets.
    FMaterialsFrame->ShowNode(nullptr, nullptr);
    FMaterialsFrame->SetNodeMaterials(*FMaterials);
    FMaterialsFrame->ShowTotal(GetUnfrozenSheets(), GetAllBOMs());
}

// This and the three methods after it pass the selection on to the materials frame, and do nothing
// when there is none.
void TProgetto::ListSelectDeviceItem(TDispositivoLibreria& item) {
    if (FMaterialsFrame) FMaterialsFrame->SelectLibraryDevice(item);
}

void TProgetto::ListSelectCableItem(TCavoLibreria& item) {
    if (FMaterialsFrame) FMaterialsFrame->SelectLibraryCable(item);
}

void TProgetto::ListSelectExtraProduct(TProdottoAggiuntivo& product) {
    if (FMaterialsFrame) FMaterialsFrame->SelectAdditionalProduct(product);
}

void TProgetto::ListSelectLabour(TManodopera& labour) {
    if (FMaterialsFrame) FMaterialsFrame->SelectLabour(labour);
}

// ---------------------------------------------------------------------------------------------
// Test points of a scope and the print dialogs

std::vector<TTestPoint*> TProgetto::GetScopeTestPoints(const TBillHolder* scope) const {
    // The scope is the project, a group or a sheet, tried in that order. A null scope, or a holder
    // of another kind, matches none of them and gives an empty list.
    std::vector<TTestPoint*> points;
    if (scope == static_cast<const TBillHolder*>(this))
        points = GetAllTestPoints();
    else if (const auto* group = dynamic_cast<const TGruppoFogli*>(scope))
        points = group->CollectTestPoints();
    else if (const auto* sheet = dynamic_cast<const TFoglio*>(scope))
        points = sheet->GetTestPoints();
    // The lower-case name is worked out once per point and kept beside it, rather than again at
    // each comparison of the sort.
    std::vector<std::pair<QString, TTestPoint*>> keyed;
    keyed.reserve(points.size());
    for (TTestPoint* point : points)
        keyed.emplace_back(point->Name.toLower(), point);
    // Names compare as text without regard to case, so TP10 comes before TP2. Being stable, the
    // sort keeps points whose names differ just in case in the order they were collected.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i)
        points[i] = keyed[i].second;
    return points;
}

void TProgetto::PrintQuote() {
    TQuotePrintForm form;
    form.Project = this;
    // The form calls back for the articles of the scope and price kind it needs. The function
    // holds this project by pointer, so it must not be used after the project is gone.
    form.ArticleList = [this](const TBillHolder* scope, int priceKind) {
        return BuildPrintArticleList(scope, priceKind);
    };
    form.Quote = Quote;
    // An OK that left the quote as it was does not mark the project as modified.
    if (UIServices().ShowForm(form) != ModalResultOk || form.Quote == Quote) return;
    Quote = form.Quote;
    SetModified(true);
}

void TProgetto::PrintSchema() {
    TPrintForm form;
    form.Form = FormNames::StampaSchema;
    form.Project = this;
    // The form asks for the pictures itself, with the options and scale chosen there, so they can
    // be made again whenever the user changes them.
    form.SheetPictures = [this](const TSheetPictureOptions& options, double scale) {
        return SheetPictures(options, scale);
    };
    UIServices().ShowForm(form);
}

// Makes sure there are valid results before the dialog opens. Results that still hold are used as
// they are; otherwise a calculation is run by entering the calculation mode and leaving it again.
void TProgetto::PrintTestPoints() {
    SetWorkMode(swmSelection);
    if (FResultsInvalid) {
        // The calculation runs without messages; the driver's own setting comes back however it
        // ends.
        const bool interactive = FCalculation->GetInteractive();
        FCalculation->SetInteractive(false);
        bool calculated = false;
        try {
            calculated = SetWorkMode(swmCalculation);
        } catch (...) {
            // Both the driver's setting and the selection mode are put back before the exception
            // goes on to the caller.
            FCalculation->SetInteractive(interactive);
            SetWorkMode(swmSelection);
            throw;
        }
        SetWorkMode(swmSelection);
        FCalculation->SetInteractive(interactive);
        // A failed calculation ends with a message instead of the dialog, so no test points are
        // printed from invalid results.
        if (!calculated) {
            UIServices().MessageBox(TMsgKind::Error, QString(), MessageText(10), TMsgButtons::Ok);
            return;
        }
    }
    ShowPrintDialog(FormNames::StampaTestPoint, *this);
}

// Records one picture per unfrozen sheet that has a drawing. If values are wanted but cannot be
// calculated, the user is told and the pictures are made without them.
std::vector<TSheetPicture> TProgetto::SheetPictures(const TSheetPictureOptions& options, double scale) {
    bool values = options.CalculationValues;
    if (values) {
        // The guard lasts to the end of this block, so the driver has its own setting back before
        // the sheets are recorded.
        const TQuietCalculation quiet(*FCalculation);
        values = UpdateResults();
        if (!values) UIServices().MessageBox(TMsgKind::Error, QString(), MessageText(71), TMsgButtons::Ok);
    }
    // What the calculation view shows with the options' layers, the cable nodes hidden, whatever
    // the drawings show on the screen.
    TSheetRecording recording;
    recording.Scale = scale;
    recording.PortResults = values;
    recording.Layers[slBase] = true;
    // The contact points follow the values, not the option: when the calculation fails, this layer
    // goes off together with the port results.
    recording.Layers[slPuntiContatto] = values;
    recording.Layers[slNodi] = false;
    recording.Layers[slText] = options.Labels;
    recording.Layers[slProgressiveID] = options.DeviceNumbers;
    recording.Layers[slTestPoint] = options.TestPoints;
    recording.Layers[slSfondo] = options.Background;
    recording.Layers[slTextDraw] = options.Texts;
    recording.Layers[slDraw] = options.Graphics;
    std::vector<TSheetPicture> pictures;
    for (TFoglio* sheet : GetUnfrozenSheets()) {
        TSheetDrawing* drawing = sheet->SheetDrawing();
        // Sheets without a drawing are skipped, so the result can be shorter than the list of
        // unfrozen sheets and its positions need not match.
        if (!drawing) continue;
        TSheetPicture picture;
        picture.Name = sheet->Name;
        picture.Width = drawing->WorkAreaWidth();
        picture.Height = drawing->WorkAreaHeight();
        picture.LeftMargin = sheet->LeftMargin;
        picture.TopMargin = sheet->TopMargin;
        picture.Picture = drawing->RecordSheet(recording);
        // The picture's size is stored as ten times the work area's: a width of 297 gives 2970.
        // Both sizes must be set before the move below empties the local picture.
        picture.Picture->SetMMWidth(picture.Width * 10);
        picture.Picture->SetMMHeight(picture.Height * 10);
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

// ---------------------------------------------------------------------------------------------
// The calculation view

void TProgetto::SetCalculationInteractive(bool flag) {
    // Sets the value that TQuietCalculation and PrintTestPoints save and restore around their own
    // runs.
    FCalculation->SetInteractive(flag);
}

// A null figure, or one without a port, is ignored. The point is selected in the calculation
// before its results are shown.
void TProgetto::SelectAndShowPoint(TPortFigure* figure) {
    TPuntoContatto* point = figure ? figure->Port() : nullptr;
    if (!point) return;
    FCalculation->SelectPoint(point);
    ShowPointResults(point);
}

void TProgetto::RefreshCalculationView() {
    SetPointLevelDisplay(true);
    SetCurrentSheet(FCurrentSheet, true);
}

// Rebuilds the list from the present selection on all sheets. Each figure is kept with its sheet,
// because ShowFirstSelectedFigure has to bring that sheet up first.
void TProgetto::CollectSelectedFigures() {
    FFailedFigures.clear();
    for (TFoglio* sheet : GetAllSheets()) {
        const TSheetDrawing* drawing = sheet->SheetDrawing();
        if (!drawing) continue;
        for (TFigure* figure : drawing->SelectedFigures()) {
            // A figure already in the list, compared by address, is not entered a second time.
            const bool known = std::any_of(FFailedFigures.begin(), FFailedFigures.end(),
                                           [figure](const auto& entry) { return entry.second == figure; });
            if (!known) FFailedFigures.emplace_back(sheet, figure);
        }
    }
}

void TProgetto::ShowFirstSelectedFigure() {
    if (FFailedFigures.empty()) return;
    // The pair is copied, not referenced, so sheet and figure stay usable after the list is
    // cleared on the next line. Clearing it here makes the list good for one showing, even if that
    // one is given up below.
    const auto [sheet, figure] = FFailedFigures.front();
    FFailedFigures.clear();
    // The sheet and the figure may have gone since they were collected.
    const std::vector<TFoglio*> sheets = GetAllSheets();
    if (std::find(sheets.begin(), sheets.end(), sheet) == sheets.end()) return;
    TSheetDrawing* drawing = sheet->SheetDrawing();
    // The figure is looked up by address in the drawing before anything reads it; the cast further
    // down already needs a living object.
    if (!drawing || drawing->IndexOfFigure(figure) < 0) return;

    if (sheet != FCurrentSheet) {
        SetCurrentSheet(sheet, false);
        NotifyShowSheet(*sheet);
    }
    if (TProjectDrawingView* view = ViewOf(*sheet)) {
        view->ScrollToFigure(*figure);
        // A device symbol is selected through SelectHighlighted, any other figure through the
        // plain selection.
        if (dynamic_cast<TDeviceSymbol*>(figure))
            view->SelectHighlighted(*figure);
        else
            view->SelectFigure(*figure);
    }
    // The redraw does not depend on a view: it also takes place when the sheet has none.
    drawing->Refresh();
}

// ---------------------------------------------------------------------------------------------
// Cable style

void TProgetto::ApplyCableStyleEverywhere(const QString& code, const QString& libraryId, int32_t penColor,
                                          int32_t penWidth, int32_t penStyle) {
    // Frozen sheets keep the cable style they have.
    for (TFoglio* sheet : GetUnfrozenSheets())
        sheet->ApplyCableStyle(code, libraryId, penColor, penWidth, penStyle);
}
