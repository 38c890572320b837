// The project's two substitution commands: they ask the user, through the substitution form,
// which article in use on the current sheet (or its selection) to replace by which of its
// candidates and where, then run the sheets' substitutions.

#include "Progetto.h"

#include "ArticleRows.h"
#include "DialoghiProgetto.h"
#include "Foglio.h"
#include "Libreria.h"
#include "OndaError.h"
#include "UIServices.h"

#include <algorithm>

namespace {

// The element at the index the form chose; nullptr for none or a wrong index.
template <class TItem> TItem* ChosenItem(int index, const std::vector<TItem*>& items) {
    // The index is compared as a signed number, so -1 for no choice is turned away before the cast
    // to size_t could make a huge position of it. With three items, 0 to 2 give an element and 3
    // gives nullptr.
    return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<size_t>(index)] : nullptr;
}

// What differs between the device and the cable substitution.
template <class TItem> struct TSubstitution {
    QString FormName;
    // Pointers to member functions, called on the current sheet; All is asked when Selected comes
    // back empty.
    std::vector<TItem*> (TFoglio::*Selected)() const;
    std::vector<TItem*> (TFoglio::*All)() const;
    std::vector<TItem*> (TListLibrerie::*Candidates)(const TItem&, bool) const;
    // The rows have to come in the order of the items passed in, because RunSubstitution pairs row
    // i with item i.
    std::vector<TArticleRow> (*Rows)(const std::vector<TItem*>&, const TListLibrerie&,
                                     const std::vector<TArticoloLibreria*>*);
    void (TFoglio::*ReplaceInSelection)(const TItem&, const TItem&);
    void (TFoglio::*ReplaceOnSheet)(const TItem&, const TItem&);
};

// The form (TSubstitutionForm) gets per article in use its row and the rows of its
// replacements; it gives back the rows chosen and the scope.
template <class TItem>
void RunSubstitution(TProgetto& project, const TSubstitution<TItem>& kind,
                     const std::vector<TArticoloLibreria*>* excluded) {
    // Everything up to the form's answer only gathers data; each early return before the switch
    // leaves the sheets as they were.
    TFoglio* sheet = project.CurrentSheet();
    if (!sheet || sheet->IsFrozen()) return;
    std::vector<TItem*> inUse;
    try {
        inUse = (sheet->*kind.Selected)();
        // With nothing suitable selected, the articles of the whole sheet are offered instead.
        if (inUse.empty()) inUse = (sheet->*kind.All)();
    } catch (const EOndaError& error) {
        UIServices().MessageBox(TMsgKind::Error, QString(), error.Message(), TMsgButtons::Ok);
        return;
    }
    const TListLibrerie* libraries = project.Libraries();
    if (inUse.empty() || !libraries || libraries->Count() == 0) return;

    const std::vector<TArticleRow> articleRows = kind.Rows(inUse, *libraries, nullptr);
    TSubstitutionForm form;
    form.Form = kind.FormName;
    // Entry i belongs to inUse[i] and to form.Articles[i]; the form's two indexes are resolved
    // through this shared order, so an article without candidates still gets its empty entry.
    std::vector<std::vector<TItem*>> replacements;
    for (size_t i = 0; i < articleRows.size() && i < inUse.size(); ++i) {
        std::vector<TItem*> candidates = (libraries->*kind.Candidates)(*inUse[i], true);
        // Exclusion goes by the address of the library article, not by its code or content.
        if (excluded)
            std::erase_if(candidates, [excluded](const TItem* item) {
                return std::find(excluded->begin(), excluded->end(), item) != excluded->end();
            });
        // The rows are built before the candidates are moved on the next line; the other way round
        // they would be made from an emptied list.
        form.Articles.push_back({articleRows[i], kind.Rows(candidates, *libraries, nullptr)});
        replacements.push_back(std::move(candidates));
    }
    if (UIServices().ShowForm(form) != ModalResultOk) return;

    const TItem* source = ChosenItem(form.Article, inUse);
    // The loop above may stop before the end of inUse if fewer rows came back, so the article
    // index is checked against replacements too.
    if (!source || form.Article >= static_cast<int>(replacements.size())) return;
    const TItem* target = ChosenItem(form.Replacement, replacements[static_cast<size_t>(form.Article)]);
    if (!target) return;
    // Scope 0 replaces in the selection, 1 on the whole current sheet, 2 on each sheet of the
    // project. Any other value leaves before the project is marked as changed.
    switch (form.Scope) {
    case 0:
        (sheet->*kind.ReplaceInSelection)(*source, *target);
        break;
    case 1:
        (sheet->*kind.ReplaceOnSheet)(*source, *target);
        break;
    case 2:
        for (TFoglio* each : project.GetAllSheets())
            (each->*kind.ReplaceOnSheet)(*source, *target);
        break;
    default:
        return;
    }
    project.MarkChanged(true, true);
    if (TSheetDrawing* drawing = sheet->SheetDrawing()) drawing->Refresh();
}

} // namespace

// Runs the shared procedure with the device operations. The table is static because it holds just
// the form's name and member pointers, nothing of a particular project, so one copy serves every
// call.
void TProgetto::SubstituteDevices(const std::vector<TArticoloLibreria*>* excluded) {
    static const TSubstitution<TDispositivoLibreria> devices{FormNames::SostituzioneDispositivo,
                                                             &TFoglio::GetSelectedDeviceItems,
                                                             &TFoglio::GetDeviceItems,
                                                             &TListLibrerie::SameLayoutDevices,
                                                             &DeviceArticleRows,
                                                             &TFoglio::SubstituteSelectedDevices,
                                                             &TFoglio::SubstituteAllDevices};
    RunSubstitution(*this, devices, excluded);
}

// The cable counterpart of SubstituteDevices; the two differ in nothing but the table they hand
// over.
void TProgetto::SubstituteCables(const std::vector<TArticoloLibreria*>* excluded) {
    static const TSubstitution<TCavoLibreria> cables{FormNames::SostituzioneCavo,
                                                     &TFoglio::GetSelectedCableItems,
                                                     &TFoglio::GetCableItems,
                                                     &TListLibrerie::SameKindCables,
                                                     &CableArticleRows,
                                                     &TFoglio::SubstituteSelectedCables,
                                                     &TFoglio::SubstituteAllCables};
    RunSubstitution(*this, cables, excluded);
}
