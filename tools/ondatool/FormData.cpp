/*
 * Carries form contracts between C++ objects and JSON with one field visitor that works in both
 * directions, so reading and writing share the same field names. ContractFromJson looks the form
 * up in a table, makes a contract with its defaults, lets the contract name its fields to a
 * TJsonFields over the object, and then refuses keys that no field took. After that it runs the
 * form's model, where the form has one in the second table, on this contract and on a blank one,
 * and refuses what the data alone got wrong. ContractToJson goes through the same table entry with
 * the visitor set to write. The two channel functions skip the table and drive the visitor
 * directly.
 */
#include "FormData.h"

#include "AppForms.h"
#include "ConversionPageForm.h"
#include "CriteriRicerca.h"
#include "DialoghiImpostazioni.h"
#include "DialoghiPrezzi.h"
#include "DialoghiProgetto.h"
#include "EditTextModel.h"
#include "ElementForms.h"
#include "FindModel.h"
#include "FormFields.h"
#include "Localizzazione.h"
#include "Metafile.h"
#include "ParamsAmplificatoreModel.h"
#include "ParamsCavoModel.h"
#include "ParamsDirezioneModel.h"
#include "ParamsFoglioModel.h"
#include "ParamsLinkModel.h"
#include "ParamsModulatoreModel.h"
#include "ParamsPettineModel.h"
#include "ParamsRxOtticoModel.h"
#include "ParamsSorgenteModel.h"
#include "ParamsTestPointModel.h"
#include "RicercaAvanzataModel.h"
#include "SchedaLibreria.h"
#include "SearchForms.h"
#include "SheetForms.h"
#include "StandardTV.h"
#include "TextForms.h"

#include <QJsonArray>
#include <QSet>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

namespace {

// The longest text a field of the forms holds (an edit control's own limit).
constexpr qsizetype MaxTextLength = 32767;
// The limit is spelled out in this text, so it has to change together with MaxTextLength.
const char* const TextWords = "a text of at most 32767 characters";

// Reads or writes the fields of one object, by name; reading checks every key was known.
class TJsonFields : public TFormFields {
public:
    // The object is held by reference and must outlive the visitor. A reader leaves it as it was,
    // a writer inserts into it. The place given as where starts the messages, for example
    // FORM.Field[2].
    TJsonFields(QJsonObject& object, bool reading, const QString& where)
        : FObject(object), FReading(reading), FWhere(where) {}

    bool Reading() const override { return FReading; }
    // A writer answers yes for whatever name it is asked, so a field that is visited only when
    // present is still written out.
    bool Has(const char* name) const override { return !FReading || FObject.contains(QLatin1String(name)); }

    void Field(const char* name, bool& value) override {
        // Expect either throws or returns true, so after it the value is exactly the JSON one, and
        // a wrong type leaves the old value in place.
        Visit(
            name,
            [&](const QJsonValue& v) { value = Expect(v.isBool(), name, "true or false") && v.toBool(); },
            [&] { return QJsonValue(value); });
    }
    void Field(const char* name, int& value) override {
        // The number takes the path of the double overload. It starts from the present value, so a
        // missing key brings that same value back through the checks below.
        double number = value;
        Field(name, number);
        if (FReading) {
            // The range is tested before the cast, because converting a double outside the range
            // of int is undefined. 3.0 passes as 3, while 2.5 differs from its truncation and is
            // refused.
            if (!(number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) ||
                number != std::trunc(number))
                Fail(name, "a whole number");
            value = static_cast<int>(number);
        }
    }
    void Field(const char* name, double& value) override {
        Visit(
            name,
            [&](const QJsonValue& v) {
                Expect(v.isDouble(), name, "a number");
                value = v.toDouble();
            },
            [&] { return QJsonValue(value); });
    }
    void Field(const char* name, QString& value) override {
        Visit(
            name,
            [&](const QJsonValue& v) {
                Expect(v.isString() && v.toString().size() <= MaxTextLength, name, TextWords);
                value = v.toString();
            },
            [&] { return QJsonValue(value); });
    }
    void Field(const char* name, QStringList& value) override {
        Visit(
            name,
            [&](const QJsonValue& v) {
                Expect(v.isArray(), name, "an array of texts");
                // A list that is present replaces the default whole, so an empty array empties it.
                value.clear();
                for (const QJsonValue& item : v.toArray()) {
                    Expect(item.isString() && item.toString().size() <= MaxTextLength, name, "an array of texts");
                    value.append(item.toString());
                }
            },
            [&] { return QJsonValue(QJsonArray::fromStringList(value)); });
    }
    // Bytes travel as base64 text.
    void Field(const char* name, QByteArray& value) override {
        Visit(
            name,
            [&](const QJsonValue& v) {
                // The limit counts the characters of the encoded text, not the bytes: 32767
                // characters of base64 hold a little under 24600 bytes.
                Expect(v.isString() && v.toString().size() <= MaxTextLength, name, TextWords);
                // With this option a stray character is an error; the decoder's default is to skip
                // it and return bytes that were not meant.
                const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
                    v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                if (!decoded) Fail(name, "base64 text");
                value = decoded.decoded;
            },
            [&] { return QJsonValue(QString::fromLatin1(value.toBase64())); });
    }
    void Object(const char* name, const std::function<void(TFormFields&)>& fields) override {
        Visit(
            name,
            [&](const QJsonValue& v) {
                Expect(v.isObject(), name, "an object");
                QJsonObject inner = v.toObject();
                // The nested visitor keeps its own set of known keys, so the inner object is
                // checked here at its own level; the outer one records just the key of the object
                // itself.
                TJsonFields nested(inner, true, Path(name));
                fields(nested);
                nested.CheckKnown();
            },
            [&] {
                QJsonObject inner;
                TJsonFields nested(inner, false, Path(name));
                fields(nested);
                return QJsonValue(inner);
            });
    }
    void List(const char* name, qsizetype count,
              const std::function<void(TFormFields&, qsizetype)>& item) override {
        Visit(
            name,
            [&](const QJsonValue& v) {
                Expect(v.isArray(), name, "an array of objects");
                const QJsonArray array = v.toArray();
                for (qsizetype i = 0; i < array.size(); ++i) {
                    Expect(array[i].isObject(), name, "an array of objects");
                    QJsonObject inner = array[i].toObject();
                    TJsonFields nested(inner, true, Path(name) + QStringLiteral("[%1]").arg(i));
                    // While reading, the index goes on from count: with a count of 2 the array's
                    // elements 0 and 1 arrive as items 2 and 3. The callback therefore has to make
                    // room for an index past the end. While writing, the index runs from 0 to
                    // count - 1.
                    item(nested, count + i);
                    nested.CheckKnown();
                }
            },
            [&] {
                QJsonArray array;
                for (qsizetype i = 0; i < count; ++i) {
                    QJsonObject inner;
                    TJsonFields nested(inner, false, Path(name));
                    item(nested, i);
                    array.append(inner);
                }
                return QJsonValue(array);
            });
    }
    // A key the reader saw but no field took.
    void CheckKnown() const {
        // Call this after the last field has been visited, since Visit is what fills FKnown. A key
        // whose field was skipped during the visit is reported as unknown too.
        for (const QString& key : FObject.keys())
            if (!FKnown.contains(key))
                throw EOndaError(QStringLiteral("%1: the field %2 is not known").arg(FWhere, Quoted(key)));
    }

protected:
    QString Where() const override { return FWhere; }

private:
    static QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }
    QString Path(const char* name) const { return FWhere + QLatin1Char('.') + QLatin1String(name); }
    bool Expect(bool ok, const char* name, const char* expected) const {
        if (!ok) Fail(name, expected);
        return true;
    }
    // Both directions pass through here. The key is recorded even when the object lacks it. A
    // reader calls read just for a key that is present, which is how a missing one keeps the
    // contract's default; an explicit null is present and so goes on to the type check.
    template <class TRead, class TWrite> void Visit(const char* name, TRead read, TWrite write) {
        const QString key = QLatin1String(name);
        FKnown.insert(key);
        if (!FReading) {
            FObject.insert(key, write());
            return;
        }
        if (FObject.contains(key)) read(FObject.value(key));
    }

    QJsonObject& FObject;
    bool FReading;
    QString FWhere;
    QSet<QString> FKnown;
};

// The direction form's picture is one the dialog can show: an enhanced metafile that reads
// whole (or none).
void CheckSymbol(TFormFields& f, const QByteArray& symbol) {
    if (symbol.isEmpty()) return;
    try {
        // The loaded picture is dropped at once; what counts is whether loading throws.
        TMetafile().LoadFromBytes(symbol);
    } catch (const EOndaError&) {
        // The loader's own error is replaced by a refusal that names the field.
        f.Fail("Symbol", "a picture (an enhanced metafile) that is not damaged");
    }
}

// How the table handles one form: Make returns a contract in its starting state and Fields leads a
// visitor through it. Make runs twice when data is read, the second time for the blank contract
// the data is compared with.
struct TFormEntry {
    std::function<std::unique_ptr<TFormData>()> Make;
    std::function<void(TJsonFields&, TFormData&)> Fields;
};

// The optional setUp fixes what the form's name decides, such as the kind of a search. It runs on
// each contract made, so the blank one gets the same treatment. The lambda keeps its own copy,
// because the table outlives this call.
template <class T> TFormEntry Entry(std::function<void(T&)> setUp = {}) {
    return {[setUp] {
                auto contract = std::make_unique<T>();
                if (setUp) setUp(*contract);
                return std::unique_ptr<TFormData>(std::move(contract));
            },
            [](TJsonFields& f, TFormData& data) { data.VisitFields(f); }};
}

// The direction forms, whose picture is checked as it is read.
TFormEntry DirectionEntry(QLatin1String form) {
    // Two forms share this contract type, so the name is stored in the contract to tell them
    // apart.
    TFormEntry entry = Entry<TDirectionForm>([form](TDirectionForm& c) { c.Form = form; });
    // Symbol has to be filled before it can be checked, so the check follows the visit. On writing
    // it is skipped, as the bytes then come from the contract.
    entry.Fields = [](TJsonFields& f, TFormData& data) {
        data.VisitFields(f);
        if (f.Reading()) CheckSymbol(f, dynamic_cast<TDirectionForm&>(data).Symbol);
    };
    return entry;
}

const std::map<QString, TFormEntry>& Entries() {
    // Built on the first call and kept. The map orders the names, which gives FormsWithData a
    // stable order.
    static const std::map<QString, TFormEntry> entries = {
        {FormNames::ParamsAmplificatore, Entry<TAmplifierParamsForm>()},
        {FormNames::ParamsCavo, Entry<TCableParamsForm>()},
        {FormNames::ConversioneQmcad1, Entry<TConversionPageForm>()},
        {FormNames::ProdottiExtra, Entry<TModifiedArticlesForm>()},
        {FormNames::UpgradeProdottiExtra, Entry<TObsoleteProductsForm>()},
        {FormNames::UpgradeNazione, Entry<TNationUpgradeForm>()},
        {FormNames::ParamsFoglio, Entry<TSheetParamsForm>()},
        {FormNames::ImpostaScala, Entry<TSheetScaleForm>()},
        {FormNames::EditText, Entry<TEditTextForm>()},
        {FormNames::FontDialog, Entry<TFontDialogForm>()},
        {FormNames::Find, Entry<TFindForm>()},
        {FormNames::ParamsOndaschema, Entry<TOptionsForm>()},
        {FormNames::RangeCalcolo, Entry<TCalculationRangeForm>()},
        {FormNames::ParamsFinanziari, Entry<TFinancialParamsForm>()},
        {FormNames::ParamsProgetto, Entry<TProjectParamsForm>()},
        {FormNames::Attivita, Entry<TActivityForm>()},
        {FormNames::ProdottiPersonalizzati, Entry<TCustomProductsForm>()},
        {FormNames::ProdottoAggiuntivo, Entry<TAdditionalProductForm>()},
        {FormNames::Manodopera, Entry<TLabourForm>()},
        {FormNames::PrezziProdotto, Entry<TProductPricesForm>()},
        {FormNames::CercaProdotti, Entry<TProductSearchForm>()},
        {FormNames::About, Entry<TAboutForm>()},
        {FormNames::ParamsLinkTo, Entry<TLinkToForm>()},
        {FormNames::ParamsLinkFrom, Entry<TLinkFromForm>()},
        {FormNames::ParamsPettine, Entry<TCombParamsForm>()},
        {FormNames::ParamsMiscelatore, DirectionEntry(FormNames::ParamsMiscelatore)},
        {FormNames::ParamsPartitore, DirectionEntry(FormNames::ParamsPartitore)},
        {FormNames::ParamsSorgente, Entry<TSourceParamsForm>()},
        {FormNames::ParamsModulatore, Entry<TModulatorParamsForm>()},
        {FormNames::ParamsTestPoint, Entry<TTestPointForm>()},
        {FormNames::ParamsRxOttico, Entry<TRxOpticalParamsForm>()},
        {FormNames::SchedaDispositivo, Entry<TDataSheetForm>()},
        {FormNames::RicercaAvanzataArticolo,
         Entry<TAdvancedSearchForm>([](TAdvancedSearchForm& c) { c.Kind = TAdvancedSearchForm::skArticle; })},
        {FormNames::RicercaAvanzataDispositivo,
         Entry<TAdvancedSearchForm>([](TAdvancedSearchForm& c) { c.Kind = TAdvancedSearchForm::skDevice; })},
        {FormNames::RicercaAvanzataCavo, Entry<TAdvancedSearchForm>([](TAdvancedSearchForm& c) {
             // This runs when the contract is made, before a field is read, so the values are a
             // starting point that the data is laid over.
             c.Kind = TAdvancedSearchForm::skCable;
             c.Cable.CableClass = ConnectorAny;
         })},
        {FormNames::CercaArticoloLibreria,
         Entry<TQuickSearchForm>([](TQuickSearchForm& c) { c.Kind = TQuickSearchForm::qsArticle; })},
        {FormNames::CercaDispositivoLibreria,
         Entry<TQuickSearchForm>([](TQuickSearchForm& c) { c.Kind = TQuickSearchForm::qsDevice; })},
        {FormNames::SchedaLibreria, Entry<TLibrarySheetForm>()},
        {FormNames::SostituzioneCavo,
         Entry<TSubstitutionForm>([](TSubstitutionForm& c) { c.Form = FormNames::SostituzioneCavo; })},
        {FormNames::SostituzioneDispositivo,
         Entry<TSubstitutionForm>([](TSubstitutionForm& c) { c.Form = FormNames::SostituzioneDispositivo; })},
    };
    return entries;
}

// ---- the values, checked as the dialog checks them

// The refusal the form's model gives the data's contract where the dialog would refuse what the
// data brought: the model made from the contract and its OK pressed (every exit check - the
// windows of its fields - then the form's own), each refusal compared with the one of a model
// made from the form's blank contract. What the dialog refuses of a blank form too (a name the
// user is to type) is the user's to mend in the dialog, not the data's.
TCheck NewRefusal(TFormModel& model, TFormModel& blank) {
    // A refusal counts when the blank form does not give the equal one. If both models refuse an
    // empty name in the same way, it is passed over; if the data brings a value the blank form
    // does not have and that value is refused, this returns it.
    if (const TCheck& opening = model.OpeningRefusal(); opening && opening != blank.OpeningRefusal())
        return opening;
    // The controls are checked in the model's own order and the first new refusal ends the search,
    // so one bad value is reported at a time.
    for (const QString& control : model.ExitChecked())
        if (TCheck refusal = model.ExitCheck(control); refusal && refusal != blank.ExitCheck(control))
            return refusal;
    if (TCheck refusal = model.OKButtonClick(); refusal && refusal != blank.OKButtonClick()) return refusal;
    return std::nullopt;
}

// The casts are to references, so a table row that pairs a form with the wrong contract type
// throws std::bad_cast instead of going on with a null pointer.
template <class TModel, class TForm> TCheck ModelCheck(TFormData& contract, TFormData& blank) {
    TModel model(dynamic_cast<TForm&>(contract));
    TModel blankModel(dynamic_cast<TForm&>(blank));
    return NewRefusal(model, blankModel);
}

template <class TModel, class TForm> TCheck ModelCheckWithPlans(TFormData& contract, TFormData& blank) {
    // These models also need the built-in channel plans. The list is made once for each pair of
    // template arguments and shared by the model and its blank twin.
    static const TListStandardTV plans;
    TModel model(dynamic_cast<TForm&>(contract), plans);
    TModel blankModel(dynamic_cast<TForm&>(blank), plans);
    return NewRefusal(model, blankModel);
}

TCheck CheckedAsTheDialogChecks(const QString& formName, TFormData& contract, TFormData& blank) {
    using TChecker = TCheck (*)(TFormData&, TFormData&);
    // A form without a row here has just its field types and names checked. A form is matched by
    // name, so the two direction forms each need a row although their model is the same.
    static const std::map<QString, TChecker> checkers = {
        {FormNames::ParamsAmplificatore, &ModelCheck<TParamsAmplificatoreModel, TAmplifierParamsForm>},
        {FormNames::ParamsCavo, &ModelCheck<TParamsCavoModel, TCableParamsForm>},
        {FormNames::ParamsFoglio, &ModelCheck<TParamsFoglioModel, TSheetParamsForm>},
        {FormNames::ImpostaScala, &ModelCheck<TImpostaScalaModel, TSheetScaleForm>},
        {FormNames::EditText, &ModelCheck<TEditTextModel, TEditTextForm>},
        {FormNames::Find, &ModelCheck<TFindModel, TFindForm>},
        {FormNames::ParamsLinkTo, &ModelCheck<TParamsLinkToModel, TLinkToForm>},
        {FormNames::ParamsLinkFrom, &ModelCheck<TParamsLinkFromModel, TLinkFromForm>},
        {FormNames::ParamsPettine, &ModelCheck<TParamsPettineModel, TCombParamsForm>},
        {FormNames::ParamsMiscelatore, &ModelCheck<TParamsDirezioneModel, TDirectionForm>},
        {FormNames::ParamsPartitore, &ModelCheck<TParamsDirezioneModel, TDirectionForm>},
        {FormNames::ParamsSorgente, &ModelCheckWithPlans<TParamsSorgenteModel, TSourceParamsForm>},
        {FormNames::ParamsModulatore, &ModelCheckWithPlans<TParamsModulatoreModel, TModulatorParamsForm>},
        {FormNames::ParamsTestPoint, &ModelCheck<TParamsTestPointModel, TTestPointForm>},
        {FormNames::ParamsRxOttico, &ModelCheck<TParamsRxOtticoModel, TRxOpticalParamsForm>},
    };
    const auto it = checkers.find(formName);
    return it == checkers.end() ? std::nullopt : it->second(contract, blank);
}

} // namespace

QStringList FormsWithData() {
    QStringList names;
    for (const auto& [name, entry] : Entries())
        names.append(name);
    return names;
}

std::unique_ptr<TFormData> ContractFromJson(const QString& formName, const QJsonObject& object) {
    const auto it = Entries().find(formName);
    if (it == Entries().end()) throw EOndaError(QStringLiteral("no form %1 takes data").arg(formName));
    std::unique_ptr<TFormData> contract = it->second.Make();
    // The visitor wants an object it could write to, so it gets a copy of the caller's constant
    // one.
    QJsonObject source = object;
    TJsonFields fields(source, true, formName);
    it->second.Fields(fields, *contract);
    // This covers the top level; nested objects and list items have been checked as they were
    // read.
    fields.CheckKnown();
    // The blank contract comes from the same Make, so it differs from the filled one by the data
    // and nothing else.
    const std::unique_ptr<TFormData> blank = it->second.Make();
    // The refusal becomes one line, with the model's line breaks turned into spaces. Where the
    // refusal names a control the text says "the value of" that control, otherwise "the data".
    if (const TCheck refusal = CheckedAsTheDialogChecks(formName, *contract, *blank))
        throw EOndaError(QStringLiteral("%1: the form refuses %2: %3")
                             .arg(formName,
                                  refusal->Focus.isEmpty() ? QStringLiteral("the data")
                                                           : QStringLiteral("the value of ") + refusal->Focus,
                                  MessageText(refusal->Message).replace(QLatin1String("\r\n"), QLatin1String(" "))));
    return contract;
}

QJsonObject ContractToJson(TFormData& contract) {
    QJsonObject object;
    // The contract's own name picks the entry, whose Fields expects that contract type. A form
    // outside the table gives an empty object, not an error.
    const auto it = Entries().find(contract.FormName());
    if (it == Entries().end()) return object;
    TJsonFields fields(object, false, contract.FormName());
    it->second.Fields(fields, contract);
    return object;
}

QJsonObject ChannelToJson(const TCanaleTV& channel) {
    QJsonObject object;
    TJsonFields fields(object, false, QString());
    // The visitor takes fields by reference to change them, hence the cast. In writing mode its
    // Field methods read through those references and assign nothing.
    VisitChannelFields(fields, const_cast<TCanaleTV&>(channel));
    return object;
}

QJsonObject ChannelListToJson(const TListCanaliTV& channels) {
    QJsonObject object;
    TJsonFields fields(object, false, QString());
    VisitChannelListFields(fields, const_cast<TListCanaliTV&>(channels));
    return object;
}
