/*
 * Carries out the edits a sheet makes to one cable: its properties dialog, exchange for another
 * catalogue article, line style, length label, sheet scale and deletion. EditProperties is the
 * longest path: it measures the label, shows the form, checks the answer and then changes the
 * cable through the smaller functions after it. The label functions that place or make a label
 * drop it when the path does not run from port to port. Figures on a Path point back to their
 * cable, so code that moves or empties a Path has to settle those pointers too.
 */
#include "CavoEdit.h"

#include "CatalogoCavi.h"
#include "Cavi.h"
#include "Etichette.h"
#include "Figure.h"
#include "Foglio.h"
#include "Formatting.h"
#include "Geometry.h"
#include "Libreria.h"
#include "ListaCavi.h"
#include "Localizzazione.h"
#include "OndaError.h"
#include "SchedaArticolo.h"
#include "UIServices.h"

#include <algorithm>
#include <cmath>

namespace {

// The offset of the centre of the label's text frame from the cable's anchor, with each part
// of at most 5 in size made 0 and both cut down to a multiple of 5; false without a shown label.
bool MeasureLabelOffset(const TCavo& cable, int32_t& dx, int32_t& dy) {
    // On false, dx and dy stay as the caller set them; EditProperties relies on this to fall back
    // on the stored offsets.
    if (!cable.Label || !cable.Label->TextFigure) return false;
    int32_t maxX = 0, maxY = 0, minX = 0, minY = 0;
    cable.Label->TextFigure->Figure().GetExtent(maxX, maxY, minX, minY);
    const TPoint anchor = TEtichetta::GetCableAnchor(cable.Path);
    // Working in double keeps the half of an odd width and avoids overflow in the subtraction. A
    // frame from 100 to 160 has its centre at 130: with the anchor at 118 dx is 12 and is cut to
    // 10, with the anchor at 126 the 4 becomes 0.
    dx = RoundToInt(minX + (double(maxX) - minX) / 2.0 - anchor.X);
    dy = RoundToInt(minY + (double(maxY) - minY) / 2.0 - anchor.Y);
    if (std::abs(dx) <= 5) dx = 0;
    if (std::abs(dy) <= 5) dy = 0;
    SnapPointToGrid5(dx, dy);
    return true;
}

// What the port at one end of the path needs; any class for an end that is no port.
TCableNeed NeedAt(const TFigure* end) {
    // A null end, a figure of another kind and a port circle without a port all get the same
    // answer, because dynamic_cast of a null pointer also gives nullptr.
    const auto* figure = dynamic_cast<const TPortFigure*>(end);
    const TPuntoContatto* port = figure ? figure->Port() : nullptr;
    if (!port) return {ConnectorAny, 0};
    return {port->ConnectorType, port->GetDeviceLinkKind()};
}

} // namespace

namespace CavoEdit {

QString LengthText(double length) {
    // UpdateLengthLabel recognises an automatic label by comparing its text with this one, so a
    // label whose text was made in another format counts as typed by hand.
    return FormatFloat(QStringLiteral("####0.##"), length) + QLatin1Char('m');
}

bool EndsAtPorts(const TCavo& cable) {
    // The empty test has to come first, as front and back of an empty path are undefined.
    return !cable.Path.empty() && dynamic_cast<TPortFigure*>(cable.Path.front()) &&
           dynamic_cast<TPortFigure*>(cable.Path.back());
}

// The checks that refuse an answer run before the first change to the cable. The changes then go
// in order: label offsets, length, style, article, label text. The label comes last because it
// belongs on the cable that remains, which may be the replacement.
std::unique_ptr<TCavo> EditProperties(TFoglio& sheet, TCavo& cable, int mode, bool* applyStyleToEqual) {
    if (applyStyleToEqual) *applyStyleToEqual = false;
    TProjectLink& project = sheet.Project();
    const bool readOnly = SheetReadOnly(&sheet);
    // Kept as stored, not-entered mark included, because the label step compares with it after
    // Length has been overwritten.
    const double oldLength = cable.Length;
    // The label's offset is taken only when the dialog is confirmed: a cancelled dialog changes
    // nothing, not even a length that was never entered (shown as 0).
    int32_t offsetX = cable.LabelOffsetX;
    int32_t offsetY = cable.LabelOffsetY;
    const bool labelMeasured = MeasureLabelOffset(cable, offsetX, offsetY);

    // What is offered, kept to check the answer against.
    std::vector<TArticleRow> offered;
    TCableParamsForm form;
    form.Mode = mode;
    if (const TListLibrerie* libraries = project.Libraries()) {
        // Without libraries the list stays empty, and a different article then cannot pass the
        // check after the dialog.
        offered = CableArticleRows(libraries->GetAllCables(true), *libraries, project.GetSupersededItems());
        form.CableArticles = offered;
        form.Libraries = SearchLibraryRows(*libraries);
    }
    const TCableNeed start = cable.Path.empty() ? TCableNeed{ConnectorAny, 0} : NeedAt(cable.Path.front());
    const TCableNeed end = cable.Path.empty() ? TCableNeed{ConnectorAny, 0} : NeedAt(cable.Path.back());
    form.Start = start;
    form.End = end;
    form.Code = cable.Code;
    form.LibraryId = cable.LibraryId;
    // Confirming the form with this 0 untouched stores a real 0 in place of the not-entered mark.
    form.Length = oldLength == TCavo::LengthNotEntered ? 0.0 : oldLength;
    form.PenColor = cable.PenColor;
    form.PenWidth = cable.PenWidth;
    form.PenStyle = cable.PenStyle;
    form.ReadOnly = readOnly;
    const int result = UIServices().ShowForm(form);
    if (readOnly || result != ModalResultOk) return nullptr;

    // The answer is checked before anything is taken.
    if (!std::isfinite(form.Length) || form.Length < 0) return nullptr;
    // Code and library together name an article: the same code in another library is a different
    // one.
    const bool otherArticle = form.Code != cable.Code || form.LibraryId != cable.LibraryId;
    if (otherArticle) {
        TLibreria* library = nullptr;
        TCavoLibreria* item = nullptr;
        // ReplaceByCatalogueItem repeats this look-up later; making it here lets a missing article
        // fail while the cable is still untouched.
        if (!project.FindCableItem(form.Code, form.LibraryId, true, library, item) || !item)
            throw EOndaError(MessageText(113));
        TCableNeed need;
        const auto row = std::find_if(offered.begin(), offered.end(), [&form](const TArticleRow& each) {
            return each.Code == form.Code && each.LibraryId == form.LibraryId;
        });
        // The order matters: the row may be read once it is known to exist, and JoinCableNeeds
        // fills the need that CableRowFits tests.
        if (row == offered.end() || row->Superseded || !JoinCableNeeds(start, end, need) ||
            !CableRowFits(*row, need))
            throw EStreamError();
    }

    const bool undo = TFoglio::UndoOn();
    project.MarkChanged(true, true);
    if (cable.Label) {
        if (labelMeasured) {
            cable.LabelOffsetX = offsetX;
            cable.LabelOffsetY = offsetY;
        } else {
            // For a label between two ports that has no text figure, nothing can be measured and
            // the stored offsets stay.
            StoreLabelOffset(cable); // an open end: the label goes
        }
    }
    cable.Length = form.Length;
    // Recorded while the cable still has its old pen values, which SetLineStyle overwrites next.
    if (undo) project.RecordUndo(TUndoEdit::CableStyleChanged, sheet, cable);
    SetLineStyle(cable, form.PenColor, form.PenWidth, form.PenStyle);
    if (applyStyleToEqual) *applyStyleToEqual = form.ApplyStyleToEqual;

    std::unique_ptr<TCavo> replacement;
    // From here on work is the cable that remains; after a replacement the old one has neither
    // path nor label.
    TCavo* work = &cable;
    if (otherArticle) {
        replacement = ReplaceByCatalogueItem(sheet, form.Code, cable, form.LibraryId);
        if (undo) project.RecordReplacement(sheet, *replacement, cable);
        work = replacement.get();
    }
    work->SetValid();

    if (!work->Label) {
        // A missing label is made for a cable just drawn (mode 0), so editing an existing cable
        // does not bring back a label it lacks.
        if (Impostazioni && Impostazioni->InsertLabelCable && mode == 0 && sheet.Drawing()) {
            work->LabelOffsetX = offsetX;
            work->LabelOffsetY = offsetY;
            CreateLengthLabel(*work, Impostazioni->FontLabelCable, slText, *sheet.Drawing());
            RepositionLabel(*work);
            // CreateLengthLabel leaves no label when an end is open, and then there is no
            // insertion to undo.
            if (undo && work->Label) project.RecordUndo(TUndoEdit::LabelInserted, sheet, *work);
        }
    } else if (work->Length != oldLength) {
        if (undo) project.RecordUndo(TUndoEdit::LabelChanged, sheet, *work->Label);
        UpdateLengthLabel(*work, oldLength);
    }
    return replacement;
}

std::unique_ptr<TCavo> ReplaceByCatalogueItem(TFoglio& sheet, const QString& code, TCavo& cable,
                                              const QString& libraryId) {
    TProjectLink& project = sheet.Project();
    TLibreria* library = nullptr;
    TCavoLibreria* item = nullptr;
    // Both failures come before the first transfer, so a throw leaves the old cable with its label
    // and path.
    if (!project.FindCableItem(code, libraryId, true, library, item) || !item)
        throw EOndaError(MessageText(113));
    std::unique_ptr<TCavo> replacement = item->CreateCable(cable.Owner);
    if (!replacement) throw EOndaError(MessageText(113));
    replacement->LibraryId = project.LibraryIdFor(*item, library);
    replacement->Length = cable.Length;
    replacement->LabelOffsetX = cable.LabelOffsetX;
    replacement->LabelOffsetY = cable.LabelOffsetY;
    replacement->Label = cable.ReleaseLabel();
    // The label came over with its old owner, which the caller is about to discard.
    if (replacement->Label) replacement->Label->SetOwner(replacement.get());
    replacement->Valid = cable.Valid;
    replacement->Path = std::move(cable.Path);
    // A moved-from vector has no guaranteed content; clearing it makes sure the old cable lists no
    // figure that now belongs to the replacement.
    cable.Path.clear();
    for (TFigure* figure : replacement->Path) {
        if (auto* port = dynamic_cast<TPortFigure*>(figure))
            port->SetCable(replacement.get());
        else if (auto* node = dynamic_cast<TNodeFigure*>(figure))
            node->SetCable(replacement.get());
        else if (auto* segment = dynamic_cast<TSegmentFigure*>(figure))
            segment->SetCable(replacement.get());
    }
    // Comes after the path has moved, since SetLineStyle reaches the segments through the
    // replacement's own Path.
    SetLineStyle(*replacement, cable.PenColor, cable.PenWidth, cable.PenStyle);
    return replacement;
}

void SetLineStyle(TCavo& cable, int32_t penColor, int32_t penWidth, int32_t penStyle) {
    cable.PenColor = penColor;
    cable.PenWidth = penWidth;
    cable.PenStyle = penStyle;
    for (TFigure* figure : cable.Path)
        if (auto* segment = dynamic_cast<TSegmentFigure*>(figure)) {
            figure->PenColor = static_cast<TColor>(penColor);
            figure->PenWidth = penWidth;
            figure->PenStyle = penStyle;
            segment->Redraw();
        }
}

TLabelFigure* CreateLengthLabel(TCavo& cable, const TFontSpec& font, int layer, TSchematicDrawing& drawing) {
    if (!EndsAtPorts(cable)) {
        cable.Label.reset();
        return nullptr;
    }
    const TPoint anchor = TEtichetta::GetCableAnchor(cable.Path);
    // The assignment frees a label the cable already had.
    cable.Label = TEtichetta::CreateForCable(&cable, drawing, layer, anchor, font, LengthText(cable.Length));
    return cable.Label->TextFigure;
}

TLabelFigure* AttachLabelFigure(TCavo& cable, int layer, TSchematicDrawing& drawing) {
    if (!cable.Label) return nullptr;
    if (!EndsAtPorts(cable)) {
        cable.Label.reset();
        return nullptr;
    }
    cable.Label->SetOwner(&cable);
    cable.Label->AttachFigure(layer, drawing);
    return cable.Label->TextFigure;
}

void AnchorLabel(TCavo& cable) {
    if (!EndsAtPorts(cable)) {
        cable.Label.reset();
        return;
    }
    if (!cable.Label) return;
    const TPoint anchor = TEtichetta::GetCableAnchor(cable.Path);
    cable.Label->CentreOn(anchor.X, anchor.Y);
}

void RepositionLabel(TCavo& cable) {
    // Starting from the anchor again means repeated calls give the same place instead of adding up
    // the offset.
    AnchorLabel(cable);
    if (cable.Label && cable.Label->TextFigure)
        cable.Label->TextFigure->Figure().MoveBy(cable.LabelOffsetX, cable.LabelOffsetY);
}

void StoreLabelOffset(TCavo& cable) {
    if (!EndsAtPorts(cable)) {
        cable.Label.reset();
        return;
    }
    int32_t dx = 0, dy = 0;
    if (!MeasureLabelOffset(cable, dx, dy)) return;
    cable.LabelOffsetX = dx;
    cable.LabelOffsetY = dy;
}

void UpdateLengthLabel(TCavo& cable, double oldLength) {
    // With an old length of 10, a label reading "10m" takes the new length, while one the user has
    // reworded keeps its text.
    if (cable.Label && cable.Label->GetText() == LengthText(oldLength))
        cable.Label->SetText(LengthText(cable.Length));
}

void EditSheetScale(TFoglio& sheet) {
    if (sheet.IsFrozen()) return;
    TSheetScaleForm form;
    form.CurrentScale = sheet.Scale;
    form.Scale = sheet.Scale;
    if (UIServices().ShowForm(form) != ModalResultOk || form.Scale < 1) return;
    // Set before the question, because the recalculation reads Scale from the sheet.
    sheet.Scale = form.Scale;
    if (UIServices().MessageBox(TMsgKind::Information, QString(), MessageText(274), TMsgButtons::YesNo) ==
        TMsgResult::Yes)
        sheet.RecalculateCableLengths();
    else
        sheet.Project().SetModified(true);
}

void ShowDataSheet(TFoglio& sheet, TCavo& cable) {
    TDataSheetForm form = DataSheet::OfCable(&sheet, cable);
    UIServices().ShowForm(form);
}

void DeleteWithFigures(TCavo& cable) {
    // The loops walk a local list, so they do not depend on cable.Path while figures are being
    // freed.
    const TCablePath path = std::move(cable.Path);
    cable.Path.clear();
    // The port circles stay and forget the cable; the segments go before the nodes they end on
    // (each figure is sorted out before any is freed).
    std::vector<TSegmentFigure*> segments;
    std::vector<TNodeFigure*> nodes;
    for (TFigure* figure : path) {
        if (auto* port = dynamic_cast<TPortFigure*>(figure)) {
            // A port that already points to another cable keeps it.
            if (port->Cable() == &cable) port->SetCable(nullptr);
        } else if (auto* segment = dynamic_cast<TSegmentFigure*>(figure)) {
            segments.push_back(segment);
        } else if (auto* node = dynamic_cast<TNodeFigure*>(figure)) {
            nodes.push_back(node);
        }
    }
    for (TSegmentFigure* segment : segments)
        segment->RemoveAndFree();
    for (TNodeFigure* node : nodes)
        node->RemoveAndFree();
    if (TListCavi* list = cable.Owner) {
        const int index = list->IndexOf(&cable);
        // Taking the cable out of the list frees it, so the caller must not use the reference
        // afterwards.
        if (index >= 0) list->Extract(index);
    }
}

} // namespace CavoEdit
