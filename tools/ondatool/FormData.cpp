#include "FormData.h"

#include "Amplificatori.h"
#include "CavoEdit.h"
#include "AppForms.h"
#include "CriteriRicerca.h"
#include "DialoghiImpostazioni.h"
#include "DialoghiPrezzi.h"
#include "DialoghiProgetto.h"
#include "Foglio.h"
#include "PCText.h"
#include "Collegamenti.h"
#include "DispositiviPassivi.h"
#include "Ottici.h"
#include "EditTextModel.h"
#include "FindModel.h"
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
#include "Sorgenti.h"
#include "StandardTV.h"
#include "TestPoint.h"

#include <QJsonArray>
#include <QSet>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <type_traits>

namespace {

// The longest text a field of the forms holds (an edit control's own limit).
constexpr qsizetype MaxTextLength = 32767;
const char* const TextWords = "a text of at most 32767 characters";

// Reads or writes the fields of one object, by name; reading checks every key was known.
class TJsonFields {
public:
    TJsonFields(QJsonObject& object, bool reading, const QString& where)
        : FObject(object), FReading(reading), FWhere(where) {}

    bool Reading() const { return FReading; }
    // Whether the object read holds the field.
    bool Has(const char* name) const { return FObject.contains(QLatin1String(name)); }

    void Field(const char* name, bool& value) {
        Visit(
            name,
            [&](const QJsonValue& v) { value = Expect(v.isBool(), name, "true or false") && v.toBool(); },
            [&] { return QJsonValue(value); });
    }
    void Field(const char* name, int& value) {
        double number = value;
        Field(name, number);
        if (FReading) {
            if (!(number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) ||
                number != std::trunc(number))
                Fail(name, "a whole number");
            value = static_cast<int>(number);
        }
    }
    void Field(const char* name, double& value) {
        Visit(
            name,
            [&](const QJsonValue& v) {
                Expect(v.isDouble(), name, "a number");
                value = v.toDouble();
            },
            [&] { return QJsonValue(value); });
    }
    void Field(const char* name, QString& value) {
        Visit(
            name,
            [&](const QJsonValue& v) {
                Expect(v.isString() && v.toString().size() <= MaxTextLength, name, TextWords);
                value = v.toString();
            },
            [&] { return QJsonValue(value); });
    }
    void Field(const char* name, QStringList& value) {
        Visit(
            name,
            [&](const QJsonValue& v) {
                Expect(v.isArray(), name, "an array of texts");
                value.clear();
                for (const QJsonValue& item : v.toArray()) {
                    Expect(item.isString() && item.toString().size() <= MaxTextLength, name, "an array of texts");
                    value.append(item.toString());
                }
            },
            [&] { return QJsonValue(QJsonArray::fromStringList(value)); });
    }
    // A nested object.
    template <class T> void Object(const char* name, T& value, void (*fields)(TJsonFields&, T&)) {
        Visit(
            name,
            [&](const QJsonValue& v) {
                Expect(v.isObject(), name, "an object");
                QJsonObject inner = v.toObject();
                TJsonFields nested(inner, true, Path(name));
                fields(nested, value);
                nested.CheckKnown();
            },
            [&] {
                QJsonObject inner;
                TJsonFields nested(inner, false, Path(name));
                fields(nested, value);
                return QJsonValue(inner);
            });
    }
    // An array of objects of T (kept in a vector), each made by make.
    template <class TList, class TMake, class TFields>
    void Array(const char* name, TList& list, TMake make, TFields fields) {
        Visit(
            name,
            [&](const QJsonValue& v) {
                Expect(v.isArray(), name, "an array of objects");
                const QJsonArray array = v.toArray();
                for (qsizetype i = 0; i < array.size(); ++i) {
                    Expect(array[i].isObject(), name, "an array of objects");
                    QJsonObject inner = array[i].toObject();
                    TJsonFields nested(inner, true, Path(name) + QStringLiteral("[%1]").arg(i));
                    make(list, nested, fields);
                    nested.CheckKnown();
                }
            },
            [&] {
                QJsonArray array;
                ForEach(list, [&](auto& item) {
                    QJsonObject inner;
                    TJsonFields nested(inner, false, Path(name));
                    fields(nested, item);
                    array.append(inner);
                });
                return QJsonValue(array);
            });
    }
    // A key the reader saw but no field took.
    void CheckKnown() const {
        for (const QString& key : FObject.keys())
            if (!FKnown.contains(key))
                throw EOndaError(QStringLiteral("%1: the field %2 is not known").arg(FWhere, Quoted(key)));
    }
    [[noreturn]] void Fail(const char* name, const char* expected) const {
        throw EOndaError(QStringLiteral("%1: %2 must be %3")
                             .arg(FWhere, Quoted(QLatin1String(name)), QLatin1String(expected)));
    }

private:
    static QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }
    QString Path(const char* name) const { return FWhere + QLatin1Char('.') + QLatin1String(name); }
    bool Expect(bool ok, const char* name, const char* expected) const {
        if (!ok) Fail(name, expected);
        return true;
    }
    template <class TRead, class TWrite> void Visit(const char* name, TRead read, TWrite write) {
        const QString key = QLatin1String(name);
        FKnown.insert(key);
        if (!FReading) {
            FObject.insert(key, write());
            return;
        }
        if (FObject.contains(key)) read(FObject.value(key));
    }
    template <class T, class TVisit> static void ForEach(std::vector<T>& list, TVisit visit) {
        for (T& item : list)
            visit(item);
    }
    template <class TVisit> static void ForEach(TListCanaliTV& list, TVisit visit) {
        for (int i = 0; i < list.Count(); ++i)
            visit(list.Item(i));
    }
    template <class TVisit> static void ForEach(TListStadiAmplificatore& list, TVisit visit) {
        for (int i = 0; i < list.Count(); ++i)
            visit(list.Item(i));
    }

    QJsonObject& FObject;
    bool FReading;
    QString FWhere;
    QSet<QString> FKnown;
};

// ---- the pieces

// A field of the channel's unchanging part, visited through a copy that is set back when read.
template <class T>
void InfoField(TJsonFields& f, const char* name, TCanaleTV& c, T (TCanaleTV::*get)() const,
               void (TCanaleTV::*set)(T)) {
    std::remove_cvref_t<T> value = (c.*get)();
    f.Field(name, value);
    if (f.Reading()) (c.*set)(value);
}

void ChannelFields(TJsonFields& f, TCanaleTV& c) {
    InfoField(f, "Name", c, &TCanaleTV::Name, &TCanaleTV::SetName);
    InfoField(f, "Label", c, &TCanaleTV::Label, &TCanaleTV::SetLabel);
    InfoField(f, "Band", c, &TCanaleTV::Band, &TCanaleTV::SetBand);
    InfoField(f, "LowerEdge", c, &TCanaleTV::LowerEdge, &TCanaleTV::SetLowerEdge);
    InfoField(f, "UpperEdge", c, &TCanaleTV::UpperEdge, &TCanaleTV::SetUpperEdge);
    InfoField(f, "VisionCarrier", c, &TCanaleTV::VisionCarrier, &TCanaleTV::SetVisionCarrier);
    InfoField(f, "SoundCarrier", c, &TCanaleTV::SoundCarrier, &TCanaleTV::SetSoundCarrier);
    InfoField(f, "CalcFrequency", c, &TCanaleTV::CalcFrequency, &TCanaleTV::SetCalcFrequency);
    f.Field("Active", c.Active);
    QString type = c.GetModulationText();
    f.Field("ModulationType", type);
    if (f.Reading()) {
        if (!type.isEmpty() && TCanaleTV::ModulationFromText(type) == 0) f.Fail("ModulationType", "a type");
        c.SetModulationText(type, false);
    }
    f.Field("Level", c.Level);
    f.Field("Noise", c.Noise);
    f.Field("CN", c.CN);
    InfoField(f, "PlanName", c, &TCanaleTV::PlanName, &TCanaleTV::SetPlanName);
}

template <class TList>
void AddChannel(TList& list, TJsonFields& f, void (*fields)(TJsonFields&, TCanaleTV&)) {
    auto channel = std::make_unique<TCanaleTV>();
    fields(f, *channel);
    list.Add(std::move(channel));
}

void ChannelListFields(TJsonFields& f, TListCanaliTV& list) {
    f.Field("CsoTV", list.CsoTV);
    f.Field("CsoSat", list.CsoSat);
    f.Field("CtbTV", list.CtbTV);
    f.Field("CtbSat", list.CtbSat);
    if (f.Reading()) list.Clear();
    f.Array("Channels", list, &AddChannel<TListCanaliTV>, &ChannelFields);
}

void StageFields(TJsonFields& f, TStadioAmplificatore& s) {
    f.Field("StageName", s.StageName);
    int kind = s.StageKind;
    f.Field("StageKind", kind);
    if (f.Reading()) {
        if (kind < skAmplifier || kind > skInterstage) f.Fail("StageKind", "0, 1 or 2");
        s.StageKind = static_cast<uint8_t>(kind);
    }
    double low = s.Band->Low.Frequency;
    double high = s.Band->High.Frequency;
    f.Field("BandLow", low);
    f.Field("BandHigh", high);
    if (f.Reading()) s.Band = std::make_unique<TBanda>(low, high);
    f.Field("Gain", s.Gain);
    f.Field("GainRange", s.GainRange);
    f.Field("Tilt", s.Tilt);
    f.Field("TiltRange", s.TiltRange);
    f.Field("GainStep1Present", s.GainStep1Present);
    f.Field("GainStep1", s.GainStep1);
    f.Field("GainStep2Present", s.GainStep2Present);
    f.Field("GainStep2", s.GainStep2);
    f.Field("TiltStep1Present", s.TiltStep1Present);
    f.Field("TiltStep1", s.TiltStep1);
    f.Field("TiltStep2Present", s.TiltStep2Present);
    f.Field("TiltStep2", s.TiltStep2);
    f.Field("OutputRange", s.OutputRange);
    f.Field("MaxInput", s.MaxInput);
    f.Field("MaxOutput", s.MaxOutput);
    f.Field("Attenuation1", s.Attenuation1);
    f.Field("Attenuation1Range", s.Attenuation1Range);
    f.Field("Attenuation2", s.Attenuation2);
    f.Field("Attenuation2Range", s.Attenuation2Range);
    f.Field("Equalisation1", s.Equalisation1);
    f.Field("Equalisation1Range", s.Equalisation1Range);
    f.Field("Equalisation2", s.Equalisation2);
    f.Field("Equalisation2Range", s.Equalisation2Range);
    f.Field("Gain2", s.Gain2);
    f.Field("OutputSet", s.OutputSet);
    f.Field("GainSet", s.GainSet);
    f.Field("TiltSet", s.TiltSet);
    f.Field("GainStep1In", s.GainStep1In);
    f.Field("GainStep2In", s.GainStep2In);
    f.Field("TiltStep1In", s.TiltStep1In);
    f.Field("TiltStep2In", s.TiltStep2In);
    f.Field("Attenuation1Set", s.Attenuation1Set);
    f.Field("Attenuation2Set", s.Attenuation2Set);
    f.Field("Equalisation1Set", s.Equalisation1Set);
    f.Field("Equalisation2Set", s.Equalisation2Set);
}

void AddStage(TListStadiAmplificatore& list, TJsonFields& f,
              void (*fields)(TJsonFields&, TStadioAmplificatore&)) {
    auto stage = std::make_unique<TStadioAmplificatore>();
    fields(f, *stage);
    list.Add(std::move(stage));
}

void BandFields(TJsonFields& f, std::pair<double, double>& band) {
    f.Field("Low", band.first);
    f.Field("High", band.second);
}

void RowFields(TJsonFields& f, TArticleRow& r) {
    f.Field("RowKind", r.RowKind);
    f.Field("Code", r.Code);
    f.Field("LibraryId", r.LibraryId);
    f.Field("Identity", r.Identity);
    f.Field("Article", r.Article);
    f.Field("Description", r.Description);
    f.Field("ShortDescription", r.ShortDescription);
    f.Field("Maker", r.Maker);
    f.Field("Library", r.Library);
    f.Field("LibraryName", r.LibraryName);
    f.Field("Text", r.Text);
    f.Field("DeviceKind", r.DeviceKind);
    f.Field("Connector", r.Connector);
    f.Field("CableClass", r.CableClass);
    f.Field("ConductorCount", r.ConductorCount);
    int width = r.DefaultWidth;
    f.Field("DefaultWidth", width);
    r.DefaultWidth = width;
    f.Field("Superseded", r.Superseded);
}

void LibraryFields(TJsonFields& f, TLibraryRow& l) {
    f.Field("Guid", l.Guid);
    f.Field("Name", l.Name);
}

void NeedFields(TJsonFields& f, TCableNeed& n) {
    f.Field("CableClass", n.CableClass);
    f.Field("ConductorCount", n.ConductorCount);
}

template <class T, class TFields> void AddRow(std::vector<T>& list, TJsonFields& f, TFields fields) {
    T row;
    fields(f, row);
    list.push_back(std::move(row));
}

// A copy of a model object held by a contract, read and written through its fields.
template <class T, class TFields>
void CopyOf(TJsonFields& f, const char* name, TCopyOf<T>& copy, TFields fields) {
    if (f.Reading() && !copy) copy = TCopyOf<T>(std::make_unique<T>());
    if (!copy) return;
    f.Object(name, *copy, fields);
}

void BandsOf(TJsonFields& f, TCopyOf<TListBande>& bands) {
    std::vector<std::pair<double, double>> pairs;
    if (bands)
        for (int i = 0; i < bands->Count(); ++i)
            pairs.emplace_back(bands->Item(i).Low.Frequency, bands->Item(i).High.Frequency);
    f.Array("Bands", pairs,
            &AddRow<std::pair<double, double>, void (*)(TJsonFields&, std::pair<double, double>&)>,
            &BandFields);
    if (!f.Reading()) return;
    auto list = std::make_unique<TListBande>();
    for (const auto& [low, high] : pairs)
        list->Add(low, high);
    bands = TCopyOf<TListBande>(std::move(list));
}

// ---- the contracts

void Fields(TJsonFields& f, TAmplifierParamsForm& c) {
    f.Field("CancelAllowed", c.CancelAllowed);
    f.Field("ReadOnly", c.ReadOnly);
    if (f.Reading() && !c.Stages)
        c.Stages = TCopyOf<TListStadiAmplificatore>(std::make_unique<TListStadiAmplificatore>());
    if (c.Stages) f.Array("Stages", *c.Stages, &AddStage, &StageFields);
}

void Fields(TJsonFields& f, TCableParamsForm& c) {
    f.Field("Mode", c.Mode);
    f.Field("ReadOnly", c.ReadOnly);
    f.Array("CableArticles", c.CableArticles, &AddRow<TArticleRow, void (*)(TJsonFields&, TArticleRow&)>,
            &RowFields);
    f.Array("Libraries", c.Libraries, &AddRow<TLibraryRow, void (*)(TJsonFields&, TLibraryRow&)>,
            &LibraryFields);
    f.Object("Start", c.Start, &NeedFields);
    f.Object("End", c.End, &NeedFields);
    f.Field("Code", c.Code);
    f.Field("LibraryId", c.LibraryId);
    f.Field("Length", c.Length);
    f.Field("PenColor", c.PenColor);
    f.Field("PenWidth", c.PenWidth);
    f.Field("PenStyle", c.PenStyle);
    f.Field("ApplyStyleToEqual", c.ApplyStyleToEqual);
}

void LinkFields(TJsonFields& f, TLinkForm& c) {
    f.Field("CancelAllowed", c.CancelAllowed);
    f.Field("ReadOnly", c.ReadOnly);
    f.Field("LinkName", c.LinkName);
    QStringList used;
    f.Field("UsedNames", used);
    if (f.Reading()) c.NameIsFree = [used](const QString& name) { return !used.contains(name); };
}

void Fields(TJsonFields& f, TLinkToForm& c) {
    LinkFields(f, c);
}

void Fields(TJsonFields& f, TLinkFromForm& c) {
    LinkFields(f, c);
    f.Field("LinkToNames", c.LinkToNames);
    f.Field("PartnerName", c.PartnerName);
}

void Fields(TJsonFields& f, TCombParamsForm& c) {
    f.Field("CancelAllowed", c.CancelAllowed);
    f.Field("ReadOnly", c.ReadOnly);
    f.Field("CountMin", c.CountMin);
    f.Field("CountMax", c.CountMax);
    f.Field("ConductorCount", c.ConductorCount);
    f.Field("SinglesToMulti", c.SinglesToMulti);
}

void Fields(TJsonFields& f, TDirectionForm& c) {
    f.Field("CancelAllowed", c.CancelAllowed);
    f.Field("ReadOnly", c.ReadOnly);
    QString symbol = QString::fromLatin1(c.Symbol.toBase64());
    f.Field("Symbol", symbol);
    if (f.Reading()) {
        // The picture the dialog shows: base64 of an enhanced metafile that reads whole.
        const QByteArray::FromBase64Result decoded =
            QByteArray::fromBase64Encoding(symbol.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) f.Fail("Symbol", "base64 text");
        if (!decoded.decoded.isEmpty()) {
            try {
                TMetafile().LoadFromBytes(decoded.decoded);
            } catch (const EOndaError&) {
                f.Fail("Symbol", "a picture (an enhanced metafile) that is not damaged");
            }
        }
        c.Symbol = decoded.decoded;
    }
    f.Field("NormalDirection", c.NormalDirection);
}

void Fields(TJsonFields& f, TSourceParamsForm& c) {
    f.Field("Reset", c.Reset);
    f.Field("ReadOnly", c.ReadOnly);
    BandsOf(f, c.Bands);
    CopyOf(f, "Channels", c.Channels, &ChannelListFields);
}

void Fields(TJsonFields& f, TModulatorParamsForm& c) {
    f.Field("Mode", c.Mode);
    f.Field("InputType", c.InputType);
    f.Field("OutputType", c.OutputType);
    f.Field("InputFreqMin", c.InputFreqMin);
    f.Field("InputFreqMax", c.InputFreqMax);
    f.Field("OutputFreqMin", c.OutputFreqMin);
    f.Field("OutputFreqMax", c.OutputFreqMax);
    f.Field("CancelAllowed", c.CancelAllowed);
    f.Field("ReadOnly", c.ReadOnly);
    f.Field("ValueMin", c.ValueMin);
    f.Field("ValueMax", c.ValueMax);
    f.Field("Value", c.Value);
    CopyOf(f, "InputChannel", c.InputChannel, &ChannelFields);
    CopyOf(f, "OutputChannel", c.OutputChannel, &ChannelFields);
}

void Fields(TJsonFields& f, TTestPointForm& c) {
    f.Field("CancelAllowed", c.CancelAllowed);
    f.Field("Name", c.Name);
    f.Field("ShowValues", c.ShowValues);
    f.Field("UsedNames", c.UsedNames);
}

void Fields(TJsonFields& f, TRxOpticalParamsForm& c) {
    f.Field("CancelAllowed", c.CancelAllowed);
    f.Field("ReadOnly", c.ReadOnly);
    f.Field("Cso", c.Cso);
    f.Field("Ctb", c.Ctb);
    f.Field("CN", c.CN);
}

void Fields(TJsonFields& f, TDataSheetForm& c) {
    f.Field("Code", c.Code);
    f.Field("LibraryId", c.LibraryId);
    f.Field("Article", c.Article);
    f.Field("KindText", c.KindText);
    f.Field("ShortDescription", c.ShortDescription);
    f.Field("Description", c.Description);
    f.Field("Maker", c.Maker);
    f.Field("Price", c.Price);
    f.Field("TechnicalText", c.TechnicalText);
    f.Field("Labour", c.Labour);
}

void Fields(TJsonFields& f, TAdvancedSearchForm& c) {
    f.Array("Articles", c.Articles, &AddRow<TArticleRow, void (*)(TJsonFields&, TArticleRow&)>, &RowFields);
    f.Array("Libraries", c.Libraries, &AddRow<TLibraryRow, void (*)(TJsonFields&, TLibraryRow&)>,
            &LibraryFields);
    f.Object("Cable", c.Cable, &NeedFields);
    f.Field("Chosen", c.Chosen);
}

void Fields(TJsonFields& f, TSheetParamsForm& c) {
    f.Field("ReadOnly", c.ReadOnly);
    f.Field("TitleSuffix", c.TitleSuffix);
    f.Field("MinimumWidth", c.MinimumWidth);
    f.Field("MinimumHeight", c.MinimumHeight);
    f.Field("Name", c.Name);
    f.Field("Description", c.Description);
    f.Field("Paper", c.Paper);
    f.Field("Orientation", c.Orientation);
    f.Field("CustomWidth", c.CustomWidth);
    f.Field("CustomHeight", c.CustomHeight);
    f.Field("RightMargin", c.RightMargin);
    f.Field("LeftMargin", c.LeftMargin);
    f.Field("TopMargin", c.TopMargin);
    f.Field("BottomMargin", c.BottomMargin);
    f.Field("Scale", c.Scale);
    f.Field("QuantityMultiplier", c.QuantityMultiplier);
}

void Fields(TJsonFields& f, TSheetScaleForm& c) {
    f.Field("CurrentScale", c.CurrentScale);
    f.Field("Scale", c.Scale);
}

void Fields(TJsonFields& f, TEditTextForm& c) {
    f.Field("MultiLine", c.MultiLine);
    f.Field("CancelAllowed", c.CancelAllowed);
    f.Field("Text", c.Text);
    f.Field("Lines", c.Lines);
    f.Field("FontName", c.Font.Name);
    f.Field("FontSize", c.Font.Size);
    f.Field("FontCharset", c.Font.Charset);
    f.Field("FontColor", c.Font.Color);
    f.Field("FontStyle", c.Font.Style);
}

void Fields(TJsonFields& f, TFontDialogForm& c) {
    f.Field("Name", c.Name);
    f.Field("Size", c.Size);
    f.Field("Charset", c.Charset);
    f.Field("AddDefaultCharset", c.AddDefaultCharset);
    f.Field("DefaultCharsetCaption", c.DefaultCharsetCaption);
    f.Field("Valid", c.Valid);
}

void Fields(TJsonFields& f, TFindForm& c) {
    f.Field("Libraries", c.Libraries);
    f.Field("Codes", c.Codes);
    f.Field("Articles", c.Articles);
    f.Field("Library", c.Library);
    f.Field("Code", c.Code);
    f.Field("Article", c.Article);
    f.Field("DeviceNumber", c.DeviceNumber);
    f.Field("Scope", c.Scope);
}

void Fields(TJsonFields& f, TAboutForm& c) {
    f.Field("LibraryVersion", c.LibraryVersion);
}

// ---- the table of forms

// ---- the settings' and the project's forms

// A page of a form that may be left out: read when the object holds it, written when there.
template <class T>
void OptionalPage(TJsonFields& f, const char* name, std::optional<T>& page, void (*fields)(TJsonFields&, T&)) {
    if (f.Reading()) {
        if (!f.Has(name)) return;
        if (!page) page.emplace();
    }
    if (page) f.Object(name, *page, fields);
}

void LimitsFields(TJsonFields& f, TNormativa& limits) {
    // The names the settings store gives the values.
    static const std::vector<QByteArray> names = [] {
        std::vector<QByteArray> list;
        for (int i = 0; i < TNormativa::ValueCount; ++i)
            list.push_back(TImpostazioniGenerali::LimitValueName(i).toLatin1());
        return list;
    }();
    for (int i = 0; i < TNormativa::ValueCount; ++i) {
        double value = limits.ValueAt(i);
        f.Field(names[size_t(i)].constData(), value);
        limits.SetValueAt(i, value);
    }
}

void Fields(TJsonFields& f, TCalculationRangeForm& c) {
    f.Object("StandardLimits", c.StandardLimits, &LimitsFields);
    f.Object("MakerLimits", c.MakerLimits, &LimitsFields);
    f.Object("CustomLimits", c.CustomLimits, &LimitsFields);
    f.Field("SelectedLimits", c.SelectedLimits);
    f.Field("OnlyOutlet", c.OnlyOutlet);
    f.Field("ColorateQuality", c.ColorateQuality);
}

void FinancialFields(TJsonFields& f, TFinancialDefaults& d) {
    f.Field("ProfitMargin", d.ProfitMargin);
    f.Field("ListDiscount", d.ListDiscount);
    f.Field("VatRate1", d.VatRate1);
    f.Field("VatRate2", d.VatRate2);
    f.Field("ExtraCostProject", d.ExtraCostProject);
    f.Field("ExtraCostProducts", d.ExtraCostProducts);
    f.Field("ExtraCostLabour", d.ExtraCostLabour);
}

void Fields(TJsonFields& f, TFinancialParamsForm& c) {
    f.Field("CurrentCurrency", c.CurrentCurrency);
    f.Field("ConnectorCalculation", c.ConnectorCalculation);
    f.Field("CurrencyCode", c.CurrencyCode);
    f.Field("CurrencySymbol", c.CurrencySymbol);
    f.Field("CurrencyDecimals", c.CurrencyDecimals);
    f.Field("ConversionFactor", c.ConversionFactor);
    f.Field("UseDefaultCurrency", c.UseDefaultCurrency);
    f.Object("Financial", c.Financial, &FinancialFields);
}

void CompanyFields(TJsonFields& f, TCompanyTexts& t) {
    f.Field("Company", t.Company);
    f.Field("Address", t.Address);
    f.Field("VATNumber", t.VATNumber);
    f.Field("Phone1", t.Phone1);
    f.Field("Phone2", t.Phone2);
    f.Field("Fax", t.Fax);
    f.Field("EMail", t.EMail);
}

void CustomerFields(TJsonFields& f, TCustomerTexts& t) {
    CompanyFields(f, t);
    f.Field("Reference1", t.Reference1);
    f.Field("Reference1Phone", t.Reference1Phone);
    f.Field("Reference1EMail", t.Reference1EMail);
    f.Field("Reference2", t.Reference2);
    f.Field("Reference2Phone", t.Reference2Phone);
    f.Field("Reference2EMail", t.Reference2EMail);
}

void ActivityFields(TJsonFields& f, TActivityRow& a) {
    f.Field("DateTime", a.DateTime);
    f.Field("Description", a.Description);
}

void Fields(TJsonFields& f, TProjectParamsForm& c) {
    f.Field("CreationDate", c.CreationDate);
    f.Field("SaveDate", c.SaveDate);
    f.Field("CreationDateText", c.CreationDateText);
    f.Field("SaveDateText", c.SaveDateText);
    f.Field("Name", c.Name);
    f.Field("Author", c.Author);
    f.Field("Description", c.Description);
    f.Field("Release", c.Release);
    f.Field("OfferNumber", c.OfferNumber);
    f.Field("OfferDate", c.OfferDate);
    f.Field("OrderNumber", c.OrderNumber);
    f.Field("OrderDate", c.OrderDate);
    f.Field("Installation", c.Installation);
    f.Object("Customer", c.Customer, &CustomerFields);
    f.Object("Installer", c.Installer, &CompanyFields);
    if (f.Reading() && f.Has("Activities")) c.Activities.clear();
    f.Array("Activities", c.Activities, &AddRow<TActivityRow, void (*)(TJsonFields&, TActivityRow&)>, &ActivityFields);
}

void Fields(TJsonFields& f, TActivityForm& c) {
    f.Field("DateTime", c.DateTime);
    f.Field("Description", c.Description);
}

void FontFields(TJsonFields& f, TFontSpec& font) {
    f.Field("Name", font.Name);
    f.Field("Charset", font.Charset);
    f.Field("Color", font.Color);
    f.Field("Size", font.Size);
    f.Field("Style", font.Style);
}

void EditorFields(TJsonFields& f, TEditorOptions& e) {
    f.Field("ConfirmDelete", e.ConfirmDelete);
    f.Field("AutomaticaLength", e.AutomaticaLength);
    f.Field("InsertLabelDevice", e.InsertLabelDevice);
    f.Field("InsertLabelCable", e.InsertLabelCable);
    f.Field("BeepOnConnect", e.BeepOnConnect);
    f.Object("FontLabelDispositivi", e.FontLabelDispositivi, &FontFields);
    f.Object("FontLabelCable", e.FontLabelCable, &FontFields);
    f.Object("FontTestPoint", e.FontTestPoint, &FontFields);
    f.Object("FontDeviceNumber", e.FontDeviceNumber, &FontFields);
    f.Object("FontPointNumber", e.FontPointNumber, &FontFields);
}

void UserDataFields(TJsonFields& f, TUserDataOptions& u) {
    f.Field("Imprise", u.Imprise);
    f.Field("Address", u.Address);
    f.Field("VATCode", u.VATCode);
    f.Field("Contact1", u.Contact1);
    f.Field("Contact2", u.Contact2);
    f.Field("Contact3", u.Contact3);
    f.Field("Contact4", u.Contact4);
    f.Field("PathLogo", u.PathLogo);
}

void CableRefFields(TJsonFields& f, TDefaultCableRef& r) {
    f.Field("Code", r.Code);
    f.Field("Library", r.Library);
}

void CableChoiceFields(TJsonFields& f, TDefaultCableChoice& c) {
    if (f.Reading() && f.Has("Rows")) c.Rows.clear();
    f.Array("Rows", c.Rows, &AddRow<TArticleRow, void (*)(TJsonFields&, TArticleRow&)>, &RowFields);
    f.Object("Chosen", c.Chosen, &CableRefFields);
}

void CablesFields(TJsonFields& f, TCableOptions& c) {
    f.Object("Coassial", c.Coassial, &CableChoiceFields);
    f.Object("Fiber", c.Fiber, &CableChoiceFields);
    f.Object("Grafic", c.Grafic, &CableChoiceFields);
}

void UpdateFields(TJsonFields& f, TUpdateOptions& u) {
    f.Field("HttpUsaProxy", u.HttpUsaProxy);
    f.Field("HttpProxy", u.HttpProxy);
    f.Field("HttpProxyPort", u.HttpProxyPort);
    f.Field("HttpProxyUser", u.HttpProxyUser);
    f.Field("HttpProxyPass", u.HttpProxyPass);
    f.Field("AutoUpdateEnabled", u.AutoUpdateEnabled);
    f.Field("AutoUpdate", u.AutoUpdate);
}

void Fields(TJsonFields& f, TOptionsForm& c) {
    f.Field("Pages", c.Pages);
    f.Field("StartPage", c.StartPage);
    OptionalPage(f, "Editor", c.Editor, &EditorFields);
    OptionalPage(f, "UserData", c.UserData, &UserDataFields);
    OptionalPage(f, "Cables", c.Cables, &CablesFields);
    f.Object("Update", c.Update, &UpdateFields);
}

void ProductFields(TJsonFields& f, TProdottoAggiuntivo& p) {
    f.Field("Identity", p.Identity);
    f.Field("Code", p.Code);
    f.Field("Article", p.Article);
    f.Field("Description", p.Description);
    f.Field("ShortDescription", p.ShortDescription);
    f.Field("Maker", p.Maker);
    f.Field("ListPrice", p.ListPrice);
    f.Field("NetPurchasePrice", p.NetPurchasePrice);
    f.Field("NetSellingPrice", p.NetSellingPrice);
    f.Field("Margin", p.Margin);
    f.Field("ListDiscount", p.ListDiscount);
}

void LabourFields(TJsonFields& f, TManodopera& l) {
    f.Field("Identity", l.Identity);
    f.Field("Description", l.Description);
    f.Field("ShortDescription", l.ShortDescription);
    f.Field("HourlyRate", l.HourlyRate);
    f.Field("Margin", l.Margin);
}

// A list of records read anew or written.
template <class T> void Records(TJsonFields& f, const char* name, std::vector<T>& list, void (*fields)(TJsonFields&, T&)) {
    if (f.Reading() && f.Has(name)) list.clear();
    f.Array(name, list, &AddRow<T, void (*)(TJsonFields&, T&)>, fields);
}

void Fields(TJsonFields& f, TCustomProductsForm& c) {
    f.Field("ServesGeneral", c.ServesGeneral);
    f.Field("OtherIdentities", c.OtherIdentities);
    Records(f, "Products", c.Products, &ProductFields);
    Records(f, "Labour", c.Labour, &LabourFields);
    Records(f, "CopiedProducts", c.CopiedProducts, &ProductFields);
    Records(f, "CopiedLabour", c.CopiedLabour, &LabourFields);
}

void Fields(TJsonFields& f, TAdditionalProductForm& c) {
    f.Object("Product", c.Product, &ProductFields);
}

void Fields(TJsonFields& f, TLabourForm& c) {
    f.Object("Labour", c.Labour, &LabourFields);
}

struct TFormEntry {
    std::function<std::unique_ptr<TFormData>()> Make;
    std::function<void(TJsonFields&, TFormData&)> Fields;
};

template <class T> TFormEntry Entry(std::function<void(T&)> setUp = {}) {
    return {[setUp] {
                auto contract = std::make_unique<T>();
                if (setUp) setUp(*contract);
                return std::unique_ptr<TFormData>(std::move(contract));
            },
            [](TJsonFields& f, TFormData& data) { Fields(f, dynamic_cast<T&>(data)); }};
}

const std::map<QString, TFormEntry>& Entries() {
    static const std::map<QString, TFormEntry> entries = {
        {FormNames::ParamsAmplificatore, Entry<TAmplifierParamsForm>()},
        {FormNames::ParamsCavo, Entry<TCableParamsForm>()},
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
        {FormNames::About, Entry<TAboutForm>()},
        {FormNames::ParamsLinkTo, Entry<TLinkToForm>()},
        {FormNames::ParamsLinkFrom, Entry<TLinkFromForm>()},
        {FormNames::ParamsPettine, Entry<TCombParamsForm>()},
        {FormNames::ParamsMiscelatore,
         Entry<TDirectionForm>([](TDirectionForm& c) { c.Form = FormNames::ParamsMiscelatore; })},
        {FormNames::ParamsPartitore,
         Entry<TDirectionForm>([](TDirectionForm& c) { c.Form = FormNames::ParamsPartitore; })},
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
             c.Kind = TAdvancedSearchForm::skCable;
             c.Cable.CableClass = ConnectorAny;
         })},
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
    if (const TCheck& opening = model.OpeningRefusal(); opening && opening != blank.OpeningRefusal())
        return opening;
    for (const QString& control : model.ExitChecked())
        if (TCheck refusal = model.ExitCheck(control); refusal && refusal != blank.ExitCheck(control))
            return refusal;
    if (TCheck refusal = model.OKButtonClick(); refusal && refusal != blank.OKButtonClick()) return refusal;
    return std::nullopt;
}

template <class TModel, class TForm> TCheck ModelCheck(TFormData& contract, TFormData& blank) {
    TModel model(dynamic_cast<TForm&>(contract));
    TModel blankModel(dynamic_cast<TForm&>(blank));
    return NewRefusal(model, blankModel);
}

template <class TModel, class TForm> TCheck ModelCheckWithPlans(TFormData& contract, TFormData& blank) {
    static const TListStandardTV plans;
    TModel model(dynamic_cast<TForm&>(contract), plans);
    TModel blankModel(dynamic_cast<TForm&>(blank), plans);
    return NewRefusal(model, blankModel);
}

TCheck CheckedAsTheDialogChecks(const QString& formName, TFormData& contract, TFormData& blank) {
    using TChecker = TCheck (*)(TFormData&, TFormData&);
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
    QJsonObject source = object;
    TJsonFields fields(source, true, formName);
    it->second.Fields(fields, *contract);
    fields.CheckKnown();
    const std::unique_ptr<TFormData> blank = it->second.Make();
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
    const auto it = Entries().find(contract.FormName());
    if (it == Entries().end()) return object;
    TJsonFields fields(object, false, contract.FormName());
    it->second.Fields(fields, contract);
    return object;
}

QJsonObject ChannelToJson(const TCanaleTV& channel) {
    QJsonObject object;
    TJsonFields fields(object, false, QString());
    ChannelFields(fields, const_cast<TCanaleTV&>(channel));
    return object;
}

QJsonObject ChannelListToJson(const TListCanaliTV& channels) {
    QJsonObject object;
    TJsonFields fields(object, false, QString());
    ChannelListFields(fields, const_cast<TListCanaliTV&>(channels));
    return object;
}
