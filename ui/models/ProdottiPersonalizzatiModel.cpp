/*
 * Holds the texts of two item forms and the rows of the list editor that opens them. A table
 * pairing edit names with record members serves both directions: Fill copies a record into FTexts,
 * and Answer writes the texts back through Stored over a copy of that record, so members without
 * an edit, such as Identity, survive. The list editor changes its own vectors, taking a record
 * from an item form only on ModalResultOk. Copy gathers its picks in separate lists, which Answer
 * returns with the rest.
 */
#include "ProdottiPersonalizzatiModel.h"

#include "Impostazioni.h"
#include "Localizzazione.h"

namespace {

constexpr int MessageDone = 270;

// A text of a record by its edit.
template <class T> struct TRecordText {
    const char* Edit;
    QString T::*Field;
};

// The names must match those in the constructor's field list: an edit found only here would be
// filled and stored, but without any check, mark or number conversion.
const TRecordText<TProdottoAggiuntivo> ProductTexts[] = {
    {"edCodice", &TProdottoAggiuntivo::Code},
    {"edArticolo", &TProdottoAggiuntivo::Article},
    {"edProduttore", &TProdottoAggiuntivo::Maker},
    {"edDescSint", &TProdottoAggiuntivo::ShortDescription},
    {"edDescrizione", &TProdottoAggiuntivo::Description},
    {"edPrezzoListino", &TProdottoAggiuntivo::ListPrice},
    {"edPrezzoAcquisto", &TProdottoAggiuntivo::NetPurchasePrice},
    {"edPrezzoVendita", &TProdottoAggiuntivo::NetSellingPrice},
    {"edScontoListino", &TProdottoAggiuntivo::ListDiscount},
    {"edMargineGuadagno", &TProdottoAggiuntivo::Margin},
};
const TRecordText<TManodopera> LabourTexts[] = {
    {"edDescSint", &TManodopera::ShortDescription},
    {"edDescrizione", &TManodopera::Description},
    {"edTariffa", &TManodopera::HourlyRate},
    {"edMargineGuadagno", &TManodopera::Margin},
};

template <class T, size_t N>
void Fill(const T& record, const TRecordText<T> (&texts)[N], std::map<QString, QString>& map) {
    for (const auto& text : texts) map[QLatin1String(text.Edit)] = record.*text.Field;
}

} // namespace

// ---- the item forms

QString TCustomItemModel::Text(const QString& edit) const {
    const auto found = FTexts.find(edit);
    return found == FTexts.end() ? QString() : found->second;
}

void TCustomItemModel::TextEdited(const QString& edit, const QString& text) {
    // Fill creates the keys, so a name it did not put in the map is ignored instead of adding an
    // entry.
    if (FTexts.count(edit)) FTexts[edit] = text;
}

bool TCustomItemModel::Marked(const QString& edit) const {
    for (const TField& field : FFields)
        if (edit == QLatin1String(field.Edit)) return field.Required && Text(edit).isEmpty();
    return false;
}

QStringList TCustomItemModel::ExitChecked() const {
    QStringList edits;
    for (const TField& field : FFields)
        if (field.Number) edits.append(QLatin1String(field.Edit));
    return edits;
}

TCheck TCustomItemModel::ExitCheck(const QString& control) {
    for (const TField& field : FFields) {
        if (control != QLatin1String(field.Edit) || !field.Number) continue;
        const QString text = Text(control);
        // A blank optional number skips the amount test, while a required one is tested even when
        // blank: spaces pass in edScontoListino but go to IsAmountText in edPrezzoListino.
        if ((field.Required || !text.trimmed().isEmpty()) && !IsAmountText(text)) return RefuseFocus(control);
    }
    return std::nullopt;
}

TCheck TCustomItemModel::CheckOK() {
    // The fields are tried in the constructor's order, so with several empty the first one listed
    // takes the focus: for a product, edPrezzoListino comes before edArticolo. The format of
    // numbers is left to ExitCheck.
    for (const TField& field : FFields)
        if (field.Required && Text(QLatin1String(field.Edit)).isEmpty())
            return RefuseFocus(QLatin1String(field.Edit));
    return std::nullopt;
}

QString TCustomItemModel::Stored(const QString& edit) const {
    const QString text = Text(edit);
    // Only fields flagged as numbers are rewritten; an edit without an entry in FFields comes back
    // as typed.
    for (const TField& field : FFields)
        if (edit == QLatin1String(field.Edit) && field.Number) return StoredNumberText(text);
    return text;
}

TProdottoAggiuntivoModel::TProdottoAggiuntivoModel(const TAdditionalProductForm& form)
    : TCustomItemModel({{"edPrezzoListino", true, true},
                        {"edPrezzoAcquisto", false, true},
                        {"edPrezzoVendita", false, true},
                        {"edScontoListino", false, true},
                        {"edMargineGuadagno", false, true},
                        {"edArticolo", true, false},
                        {"edDescSint", true, false},
                        {"edDescrizione", true, false},
                        {"edCodice", false, false},
                        {"edProduttore", false, false}}),
      FProduct(form.Product) {
    Fill(FProduct, ProductTexts, FTexts);
}

void TProdottoAggiuntivoModel::Answer(TAdditionalProductForm& form) const {
    // The whole record goes first and the edited texts over it; in the other order the old texts
    // would replace the new ones.
    form.Product = FProduct;
    for (const auto& text : ProductTexts) form.Product.*text.Field = Stored(QLatin1String(text.Edit));
}

TManodoperaModel::TManodoperaModel(const TLabourForm& form)
    : TCustomItemModel({{"edTariffa", true, true},
                        {"edMargineGuadagno", false, true},
                        {"edDescSint", true, false},
                        {"edDescrizione", true, false}}),
      FLabour(form.Labour) {
    Fill(FLabour, LabourTexts, FTexts);
}

void TManodoperaModel::Answer(TLabourForm& form) const {
    form.Labour = FLabour;
    for (const auto& text : LabourTexts) form.Labour.*text.Field = Stored(QLatin1String(text.Edit));
}

// ---- the list editor

TProdottiPersonalizzatiModel::TProdottiPersonalizzatiModel(const TCustomProductsForm& form)
    : FServesGeneral(form.ServesGeneral), FOther(form.OtherIdentities), FProducts(form.Products),
      FLabour(form.Labour) {}

int TProdottiPersonalizzatiModel::Count(TPage page) const {
    return static_cast<int>(page == cpProducts ? FProducts.size() : FLabour.size());
}

QStringList TProdottiPersonalizzatiModel::Row(TPage page, int row) const {
    // The number of cells depends on the page, three for labour and eight for products, and a row
    // out of range gives an empty list.
    if (row < 0 || row >= Count(page)) return {};
    if (page == cpLabour) {
        const TManodopera& l = FLabour[size_t(row)];
        return {l.ShortDescription, l.HourlyRate, l.Margin};
    }
    const TProdottoAggiuntivo& p = FProducts[size_t(row)];
    return {p.Code, p.Article, p.ShortDescription, p.ListPrice, p.ListDiscount, p.NetPurchasePrice, p.Margin,
            p.NetSellingPrice};
}

bool TProdottiPersonalizzatiModel::New(TPage page) {
    if (page == cpLabour) {
        TLabourForm form;
        if (UIServices().ShowForm(form) != ModalResultOk) return false;
        FLabour.push_back(form.Labour);
        return true;
    }
    TAdditionalProductForm form;
    if (UIServices().ShowForm(form) != ModalResultOk) return false;
    FProducts.push_back(form.Product);
    return true;
}

bool TProdottiPersonalizzatiModel::Modify(TPage page, int row) {
    if (row < 0 || row >= Count(page)) return false;
    if (page == cpLabour) {
        TLabourForm form;
        // The form works on a copy of the row, so closing it without OK changes nothing. The
        // answer goes back to the same index, which keeps the order of the list.
        form.Labour = FLabour[size_t(row)];
        if (UIServices().ShowForm(form) != ModalResultOk) return false;
        FLabour[size_t(row)] = form.Labour;
        return true;
    }
    TAdditionalProductForm form;
    form.Product = FProducts[size_t(row)];
    if (UIServices().ShowForm(form) != ModalResultOk) return false;
    FProducts[size_t(row)] = form.Product;
    return true;
}

bool TProdottiPersonalizzatiModel::Delete(TPage page, int row) {
    if (row < 0 || row >= Count(page)) return false;
    // The rows after the erased one move up, so row numbers taken earlier no longer fit: once row
    // 2 is gone, the former row 3 is row 2. Copies already made stay, because Copy stores whole
    // records.
    if (page == cpLabour)
        FLabour.erase(FLabour.begin() + row);
    else
        FProducts.erase(FProducts.begin() + row);
    return true;
}

int TProdottiPersonalizzatiModel::Copy(TPage page, const std::vector<int>& rows) {
    std::vector<int> valid;
    // Rows out of range are dropped before the question, so nothing is asked when no usable row
    // remains.
    for (int row : rows)
        if (row >= 0 && row < Count(page)) valid.push_back(row);
    if (valid.empty()) return 0;
    // Products ask 266 or 267, labour 268 or 269; the higher number of each pair is used when
    // FServesGeneral is false.
    const int question = (page == cpProducts ? 266 : 268) + (FServesGeneral ? 0 : 1);
    if (UIServices().MessageBox(TMsgKind::Information, QString(), MessageText(question), TMsgButtons::YesNo) !=
        TMsgResult::Yes)
        return 0;
    int copied = 0;
    for (int row : valid) {
        const QString identity =
            page == cpProducts ? FProducts[size_t(row)].Identity : FLabour[size_t(row)].Identity;
        // The identity joins FOther as soon as an item is copied, so a repeated row or a second
        // Copy skips it: rows {1, 1} with a new identity copy one item and return 1.
        if (FOther.contains(identity)) continue;
        FOther.append(identity);
        if (page == cpProducts)
            FCopiedProducts.push_back(FProducts[size_t(row)]);
        else
            FCopiedLabour.push_back(FLabour[size_t(row)]);
        ++copied;
    }
    // The closing message also appears when every item was skipped and the result is 0.
    UIServices().MessageBox(TMsgKind::Information, QString(), MessageText(MessageDone), TMsgButtons::Ok);
    return copied;
}

void TProdottiPersonalizzatiModel::Answer(TCustomProductsForm& form) const {
    form.Products = FProducts;
    form.Labour = FLabour;
    // The copied records are as they were when Copy ran; a later Modify changes only the editor's
    // own list.
    form.CopiedProducts = FCopiedProducts;
    form.CopiedLabour = FCopiedLabour;
}
