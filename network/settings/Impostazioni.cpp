/*
 * Holds the user's settings in memory and moves them between the object and the settings store,
 * one subkey at a time. The constructor sets usable defaults first, so loading has to replace only
 * what the store really holds, and a missing subkey leaves its defaults. Each read method has a
 * write method using the same value names, and the two must change together. Failures stay inside
 * their subkey: a bad value stops or skips part of the reading, and a failed write leaves the
 * other subkeys to be written. The same object keeps the three sets of limits, of which one is
 * current, and the date of the next update check.
 */
#include "Impostazioni.h"

#include "DateTime.h"
#include "Formatting.h"
#include "ListaCanali.h"
#include "Localizzazione.h"
#include "OndaError.h"
#include "SettingsStore.h"
#include "UIServices.h"

#include <QLocale>
#include <cmath>
#include <functional>

// Null at start. ActiveNormativa and ColourByQuality both test it, so they can be called before
// the settings exist.
TImpostazioniGenerali* Impostazioni = nullptr;

// The reference points into the settings object when there is one, so it must not be kept past
// that object's life. A reference taken earlier also does not follow a later SelectLimits: it
// still names the set that was current then.
const TNormativa& ActiveNormativa() {
    if (Impostazioni != nullptr) return Impostazioni->CurrentLimits();
    // Built on the first call that finds no settings, and kept until the program ends so that the
    // returned reference stays valid.
    static const std::unique_ptr<TNormativa> recommended = CreateRecommendedPreset();
    return *recommended;
}

bool ColourByQuality() {
    return Impostazioni != nullptr && Impostazioni->ColorateQuality;
}

namespace {

// The fonts' default colours: labels and test points black, device and port numbers blue,
// dimmed test points silver.
constexpr int TextFontColor = 0;
// The colour has its red part in the lowest byte and blue in the third: 16711680 is 255 * 65536,
// full blue with no red or green.
constexpr int NumberFontColor = 16711680;
// 12632256 is 192 in each of the three colour bytes: 192 * 65536 + 192 * 256 + 192.
constexpr int DimmedFontColor = 12632256;

TFontSpec MakeFont(int size, int color) {
    TFontSpec font;
    font.Name = QStringLiteral("Courier new");
    font.Size = size;
    font.Color = color;
    font.Charset = 1;
    return font;
}

// Reads the values of one subkey in order. The first number or boolean that is missing or of
// another type (or a text of another type) ends the reading: it and every later value keep
// what they held.
class TSubKeyReader {
public:
    // Keeps a reference to the key, not a copy, so the key must outlive the reader.
    explicit TSubKeyReader(const TSettingsKey& key) : FKey(key) {}
    bool Failed() const { return FFailed; }
    // Lets a caller end the reading itself when a value has the right type but makes no sense, as
    // ReadHttp does with an unknown period.
    void Fail() { FFailed = true; }

    void Text(const QString& name, QString& field) {
        if (FFailed) return;
        // An absent text counts as empty and the reading goes on, unlike an absent number or
        // boolean, which ends it. The field is therefore cleared and does not keep its default.
        if (!FKey.ValueExists(name)) {
            field.clear();
            return;
        }
        // Read into a local first, so that the field is untouched when the value turns out to be
        // of another type.
        QString value;
        if (!FKey.TryReadText(name, value)) {
            FFailed = true;
            return;
        }
        field = value;
    }
    // A text, or nothing once the reading has ended.
    std::optional<QString> Text(const QString& name) {
        QString value;
        Text(name, value);
        // Nothing means that the reading has ended. A text that is merely absent comes back as an
        // empty string, so callers must tell the two apart.
        if (FFailed) return std::nullopt;
        return value;
    }
    void Integer(const QString& name, int& field) {
        if (FFailed) return;
        int value = 0;
        if (!FKey.TryReadInteger(name, value)) {
            FFailed = true;
            return;
        }
        field = value;
    }
    void Bool(const QString& name, bool& field) {
        if (FFailed) return;
        bool value = false;
        if (!FKey.TryReadBool(name, value)) {
            FFailed = true;
            return;
        }
        field = value;
    }

private:
    const TSettingsKey& FKey;
    bool FFailed = false;
};

// The order of both tables is the storage order of the limits: all columns of the first group,
// then those of the next. LimitValueName builds the store's value names from them, so changing a
// word or its place would detach the limits already saved.
const char* const GroupNames[TNormativa::GroupCount] = {"LevelMin", "LevelMax", "Diff",
                                                        "CNMin",    "CSOMin",   "CTBMin"};
const char* const ColumnNames[TNormativa::ColumnCount] = {"PAL", "NTSC",      "SECAM", "COFDM",
                                                          "QAM", "AnalogSAT", "QPSK"};

} // namespace

TImpostazioniGenerali::TImpostazioniGenerali(const TListValuta& currencies)
    : UpdatePage(QStringLiteral("https://update.veltrano.example/vidadovevo/update.html")),
      FStandardLimits(CreateEn50083Preset()), FRecommendedLimits(CreateRecommendedPreset()),
      FCustomLimits(std::make_unique<TNormativa>()) {
    // The custom set starts as a copy of the recommended one, so a limit that ReadCustomRange
    // cannot read still has a sensible value.
    FRecommendedLimits->CopyTo(*FCustomLimits);
    FontLabelDispositivi = MakeFont(8, TextFontColor);
    FontLabelCable = MakeFont(8, TextFontColor);
    FontTestPoint = MakeFont(6, TextFontColor);
    // Must follow the line that sets FontTestPoint, from which the dimmed font is copied.
    RebuildDimmedTestPointFont();
    FontDeviceNumber = MakeFont(6, NumberFontColor);
    FontPointNumber = MakeFont(2, NumberFontColor);
    // An empty currency list gives no first item, and a blank currency then takes its place. Both
    // currencies held here are clones, so changing one affects neither the other nor the list.
    const TValuta* first = currencies.Item(0);
    FFirstCurrency = first ? first->Clone() : std::make_unique<TValuta>();
    DefaultCurrency = FFirstCurrency->Clone();
    // With today as the date, IsUpdateCheckDue answers yes as soon as the automatic check is
    // enabled.
    AutoUpdateNext = QDateTime::currentDateTime();
    ScheduleNextUpdate(true);
}

TImpostazioniGenerali::~TImpostazioniGenerali() = default;

// ---- limits

const TNormativa& TImpostazioniGenerali::CurrentLimits() const {
    switch (FLimitsChoice) {
    case TLimitsChoice::Standard:
        return *FStandardLimits;
    case TLimitsChoice::Custom:
        return *FCustomLimits;
    default:
        return *FRecommendedLimits;
    }
}

void TImpostazioniGenerali::SelectLimits(TLimitsChoice choice) {
    // A value outside the three known ones, possible through a cast from an integer, is ignored
    // and the current choice stays.
    switch (choice) {
    case TLimitsChoice::Standard:
    case TLimitsChoice::Recommended:
    case TLimitsChoice::Custom:
        FLimitsChoice = choice;
        break;
    }
}

QString TImpostazioniGenerali::LimitValueName(int index) {
    if (index < 0 || index >= TNormativa::ValueCount) return QString();
    // The quotient picks the group and the remainder the column. Index 9 with 7 columns gives
    // group 1 and column 2, hence "LevelMaxSECAM"; the last index, 41, gives "CTBMinQPSK".
    return QLatin1String(GroupNames[index / TNormativa::ColumnCount]) +
           QLatin1String(ColumnNames[index % TNormativa::ColumnCount]);
}

// ---- recent files, fonts

void TImpostazioniGenerali::AppendRecentFile(const QString& path) {
    // Adds at the end, where AddRecentFile adds at the front, so that reading File1, File2 and so
    // on keeps their order. A path already listed moves to the end. When the list is full, the
    // path just added is the one dropped.
    if (path.isEmpty()) return;
    FRecentFiles.removeAll(path);
    FRecentFiles.append(path);
    while (FRecentFiles.size() > MaxRecentFiles)
        FRecentFiles.removeLast();
}

// To be called after every change of FontTestPoint, as the dimmed font is a separate copy that
// differs in colour alone.
void TImpostazioniGenerali::RebuildDimmedTestPointFont() {
    FontTestPointDimmed = FontTestPoint;
    FontTestPointDimmed.Color = DimmedFontColor;
}

// ---- update schedule

int TImpostazioniGenerali::UpdatePeriodDays(int autoUpdate) {
    // The -1 for an unknown period doubles as the validity test: ReadHttp and the options form
    // both refuse a period that gives a negative number here.
    static constexpr int days[] = {1, 7, 14, 30, 60};
    return autoUpdate >= 0 && autoUpdate < 5 ? days[autoUpdate] : -1;
}

void TImpostazioniGenerali::ScheduleNextUpdate(bool onlyWhenOutOfRange) {
    ScheduleNextUpdate(onlyWhenOutOfRange, QDate::currentDate());
}

void TImpostazioniGenerali::ScheduleNextUpdate(bool onlyWhenOutOfRange, const QDate& today) {
    const int period = UpdatePeriodDays(AutoUpdate);
    if (period < 0) return;
    if (onlyWhenOutOfRange && AutoUpdateNext.isValid()) {
        // The distance counts in both directions, so a date left far ahead by a wrong clock is
        // replaced just like one long past. With a period of 7 days, a date 10 days away is moved
        // to today plus 7, while one 6 days ago stays and leaves the check due.
        const qint64 d = std::abs(today.daysTo(AutoUpdateNext.date()));
        if (d <= period) return;
    }
    QDate next;
    // The two longest periods go by the calendar, not by the 30 and 60 days of the range test. One
    // month from 31 January is the last day of February, since addMonths falls back to the month's
    // last valid day.
    switch (AutoUpdate) {
    case 3:
        next = today.addMonths(1);
        break;
    case 4:
        next = today.addMonths(2);
        break;
    default:
        next = today.addDays(period);
        break;
    }
    AutoUpdateNext = QDateTime(next, QTime(0, 0));
}

// ---- reading

void TImpostazioniGenerali::LoadSettings() {
    const TSettingsStore store;
    LoadSettings(store);
}

void TImpostazioniGenerali::LoadSettings(const TSettingsStore& store) {
    LoadSettings(store, QDate::currentDate());
}

void TImpostazioniGenerali::LoadSettings(const TSettingsStore& store, const QDate& today) {
    const auto read = [&](const QString& name, auto readFn) {
        // A subkey that cannot be opened is passed over and its settings keep what they held.
        if (const std::optional<TSettingsKey> key = store.OpenKeyReadOnly(SubKeyPath(name))) readFn(*key);
    };
    read(QStringLiteral("UserData"), [this](const TSettingsKey& k) { ReadUserData(k); });
    read(QStringLiteral("General"), [this](const TSettingsKey& k) { ReadGeneral(k); });
    read(QStringLiteral("RecentFile"), [this](const TSettingsKey& k) { ReadRecentFiles(k); });
    read(QStringLiteral("Fonts"), [this](const TSettingsKey& k) { ReadFonts(k); });
    read(QStringLiteral("Http"), [this, &today](const TSettingsKey& k) { ReadHttp(k, today); });
    read(QStringLiteral("CustomRange"), [this](const TSettingsKey& k) { ReadCustomRange(k); });
    // No subkey read above holds a currency, so every load goes back to the first one of the list
    // given to the constructor.
    DefaultCurrency = FFirstCurrency->Clone();
    UseDefaultCurrency = true;
}

void TImpostazioniGenerali::ReadUserData(const TSettingsKey& key) {
    TSubKeyReader r(key);
    r.Text(QStringLiteral("Imprise"), Imprise);
    r.Text(QStringLiteral("Address"), Address);
    r.Text(QStringLiteral("VATCode"), VATCode);
    r.Text(QStringLiteral("Contact1"), Contact1);
    r.Text(QStringLiteral("Contact2"), Contact2);
    r.Text(QStringLiteral("Contact3"), Contact3);
    r.Text(QStringLiteral("Contact4"), Contact4);
    r.Text(QStringLiteral("PathLogo"), PathLogo);
}

void TImpostazioniGenerali::ReadGeneral(const TSettingsKey& key) {
    // One reader serves the whole subkey, so order matters. If BeepOnConnect is missing, it and
    // the three print values after it keep what they held. A new value belongs at the end, or
    // stores written before it existed would stop being read at that point.
    TSubKeyReader r(key);
    r.Bool(QStringLiteral("ConfirmDelete"), ConfirmDelete);
    r.Bool(QStringLiteral("AutomaticaLength"), AutomaticaLength);
    r.Bool(QStringLiteral("InsertLabelDevice"), InsertLabelDevice);
    r.Bool(QStringLiteral("InsertLabelCable"), InsertLabelCable);
    r.Bool(QStringLiteral("BeepOnConnect"), BeepOnConnect);
    r.Bool(QStringLiteral("PrintDirectDraw"), PrintDirectDraw);
    r.Integer(QStringLiteral("PrintPreviewZoom"), PrintPreviewZoom);
    r.Integer(QStringLiteral("PrintPreviewStatus"), PrintPreviewStatus);
}

void TImpostazioniGenerali::ReadRecentFiles(const TSettingsKey& key) {
    TSubKeyReader r(key);
    for (int n = 1; n <= MaxRecentFiles; ++n) {
        // An absent entry gives an empty path, which AppendRecentFile ignores, and the loop goes
        // on to the next number. An entry of another type ends it.
        const std::optional<QString> path = r.Text(QStringLiteral("File%1").arg(n));
        if (!path) break;
        AppendRecentFile(*path);
    }
}

void TImpostazioniGenerali::ReadFonts(const TSettingsKey& key) {
    TSubKeyReader r(key);
    const auto font = [&r](const QString& prefix, TFontSpec& f) {
        r.Text(prefix + QStringLiteral("Name"), f.Name);
        // Starts from the present charset, so a failed read puts the same value back. The mask
        // keeps the low byte: a stored 257 becomes 1.
        int charset = f.Charset;
        r.Integer(prefix + QStringLiteral("Charset"), charset);
        f.Charset = charset & 0xFF;
        r.Integer(prefix + QStringLiteral("Color"), f.Color);
        r.Integer(prefix + QStringLiteral("Size"), f.Size);
    };
    // Both fonts share the reader, so a bad value in the first also leaves the second as it was.
    // WriteFonts stores the same two.
    font(QStringLiteral("FontLabelDispositivi"), FontLabelDispositivi);
    font(QStringLiteral("FontLabelCable"), FontLabelCable);
}

void TImpostazioniGenerali::ReadHttp(const TSettingsKey& key, const QDate& today) {
    TSubKeyReader r(key);
    r.Bool(QStringLiteral("HttpUsaProxy"), HttpUsaProxy);
    r.Text(QStringLiteral("HttpProxy"), HttpProxy);
    r.Integer(QStringLiteral("HttpProxyPort"), HttpProxyPort);
    r.Text(QStringLiteral("HttpProxyUser"), HttpProxyUser);
    r.Text(QStringLiteral("HttpProxyPass"), HttpProxyPass);
    r.Integer(QStringLiteral("HttpTimeout"), HttpTimeout);
    // Held apart from AutoUpdate until it is known to be a period the schedule accepts.
    int period = AutoUpdate;
    r.Integer(QStringLiteral("AutoUpdate"), period);
    if (!r.Failed()) {
        if (UpdatePeriodDays(period) < 0)
            r.Fail(); // a period the schedule does not know
        else
            AutoUpdate = period;
    }
    if (const std::optional<QString> text = r.Text(QStringLiteral("AutoUpdateNext"))) {
        QDate date;
        // The ISO form is the one WriteHttp produces; a date in the short form is accepted as
        // well.
        if (TryParseIsoDate(*text, date) || TryParseShortDate(*text, date))
            AutoUpdateNext = QDateTime(date, QTime(0, 0));
        else
            r.Fail();
    }
    r.Bool(QStringLiteral("AutoUpdateEnabled"), AutoUpdateEnabled);
    // A failure anywhere in the subkey leads to the repair below, even one in the proxy values,
    // because the reader then never reached the schedule that follows them.
    if (!r.Failed()) return;
    // A damaged schedule: back to the default period, rescheduled when out of range. The
    // user's choice to have the check off or on is kept whenever it can still be read.
    AutoUpdate = 2;
    bool enabled = AutoUpdateEnabled;
    // Asks the key directly, since the reader refuses everything once it has failed.
    if (key.TryReadBool(QStringLiteral("AutoUpdateEnabled"), enabled)) AutoUpdateEnabled = enabled;
    // The default period is 14 days: a next date 10 days ahead is kept, one 20 days ahead becomes
    // today plus 14.
    ScheduleNextUpdate(true, today);
}

void TImpostazioniGenerali::ReadCustomRange(const TSettingsKey& key) {
    // Each value on its own: a missing or unparsable limit keeps its value.
    for (int i = 0; i < TNormativa::ValueCount; ++i) {
        QString text;
        if (!key.TryReadText(LimitValueName(i), text)) continue;
        if (const std::optional<double> value = ParseUserNumberText(text))
            FCustomLimits->SetValueAt(i, *value);
    }
    bool flag = false;
    if (key.TryReadBool(QStringLiteral("OnlyOutlet"), flag)) OnlyOutlet = flag;
    if (key.TryReadBool(QStringLiteral("ColorateQuality"), flag)) ColorateQuality = flag;
    int choice = 0;
    // The range is checked before the cast, so that a stray number in the store cannot become the
    // current choice.
    if (key.TryReadInteger(QStringLiteral("CurrentLimits"), choice) && choice >= 0 && choice <= 2)
        FLimitsChoice = static_cast<TLimitsChoice>(choice);
}

bool TImpostazioniGenerali::LoadDefaultCableRefs(const TSettingsStore& store) {
    // LoadSettings does not read this subkey; the caller has to ask for it. False means that the
    // subkey could not be opened, while true does not promise that every value was read.
    const std::optional<TSettingsKey> key = store.OpenKeyReadOnly(SubKeyPath(QStringLiteral("DefaultCable")));
    if (!key) return false;
    TSubKeyReader r(*key);
    r.Text(QStringLiteral("CoassialCode"), DefaultCoaxialCable.Code);
    r.Text(QStringLiteral("CoassialLibrary"), DefaultCoaxialCable.Library);
    r.Text(QStringLiteral("FiberCode"), DefaultFiberCable.Code);
    r.Text(QStringLiteral("FiberLibrary"), DefaultFiberCable.Library);
    r.Text(QStringLiteral("GraficCode"), DefaultGraphicCable.Code);
    r.Text(QStringLiteral("GraficLibrary"), DefaultGraphicCable.Library);
    return true;
}

// ---- writing

void TImpostazioniGenerali::WriteSubKey(TSettingsStore& store, const QString& name,
                                        void (TImpostazioniGenerali::*write)(TSettingsKey&) const) const {
    // The exception is caught per subkey, so that one which cannot be written does not keep
    // SaveSettings from the ones after it.
    try {
        std::optional<TSettingsKey> key = store.OpenKey(SubKeyPath(name), true);
        if (key) (this->*write)(*key);
    } catch (const EOndaError&) {
        // Settings failures never stop the program: the rest of this subkey stays unwritten.
    }
}

// Puts the values into the given store without flushing it, which is left to the caller;
// WriteUserStore does so for the overload without a store.
void TImpostazioniGenerali::SaveSettings(TSettingsStore& store) const {
    SaveDefaultCables(store);
    WriteSubKey(store, QStringLiteral("UserData"), &TImpostazioniGenerali::WriteUserData);
    WriteSubKey(store, QStringLiteral("General"), &TImpostazioniGenerali::WriteGeneral);
    WriteSubKey(store, QStringLiteral("RecentFile"), &TImpostazioniGenerali::WriteRecentFiles);
    WriteSubKey(store, QStringLiteral("Fonts"), &TImpostazioniGenerali::WriteFonts);
    WriteSubKey(store, QStringLiteral("Http"), &TImpostazioniGenerali::WriteHttp);
    SaveCustomRange(store);
}

namespace {

// Writes what write puts into the user's store; a store that cannot be written is reported.
void WriteUserStore(const std::function<void(TSettingsStore&)>& write) {
    TSettingsStore store;
    try {
        write(store);
        // Errors in single subkeys have already been absorbed by WriteSubKey, so what reaches the
        // handler is in practice a failed Flush.
        store.Flush();
    } catch (const EOndaError& error) {
        UIServices().MessageBox(TMsgKind::Error, QString(),
                                SaveFailureText(store.FilePath(), error.Message()), TMsgButtons::Ok);
    }
}

} // namespace

void TImpostazioniGenerali::SaveSettings() const {
    WriteUserStore([this](TSettingsStore& store) { SaveSettings(store); });
}

void TImpostazioniGenerali::SaveDefaultCables(TSettingsStore& store) const {
    WriteSubKey(store, QStringLiteral("DefaultCable"), &TImpostazioniGenerali::WriteDefaultCables);
}

void TImpostazioniGenerali::SaveCustomRange(TSettingsStore& store) const {
    WriteSubKey(store, QStringLiteral("CustomRange"), &TImpostazioniGenerali::WriteCustomRange);
}

void TImpostazioniGenerali::SaveCustomRange() const {
    // Writes the limits subkey alone; changes pending in other settings are not saved along with
    // it.
    WriteUserStore([this](TSettingsStore& store) { SaveCustomRange(store); });
}

void TImpostazioniGenerali::WriteDefaultCables(TSettingsKey& key) const {
    const auto cable = [&key](const TDefaultCableRef& ref, const QString& prefix) {
        if (!ref.IsSet()) return;
        key.WriteText(prefix + QStringLiteral("Code"), ref.Code);
        key.WriteText(prefix + QStringLiteral("Library"), ref.Library);
    };
    cable(DefaultCoaxialCable, QStringLiteral("Coassial"));
    cable(DefaultFiberCable, QStringLiteral("Fiber"));
    cable(DefaultGraphicCable, QStringLiteral("Grafic"));
}

void TImpostazioniGenerali::WriteUserData(TSettingsKey& key) const {
    key.WriteText(QStringLiteral("Imprise"), Imprise);
    key.WriteText(QStringLiteral("Address"), Address);
    key.WriteText(QStringLiteral("VATCode"), VATCode);
    key.WriteText(QStringLiteral("Contact1"), Contact1);
    key.WriteText(QStringLiteral("Contact2"), Contact2);
    key.WriteText(QStringLiteral("Contact3"), Contact3);
    key.WriteText(QStringLiteral("Contact4"), Contact4);
    key.WriteText(QStringLiteral("PathLogo"), PathLogo);
}

void TImpostazioniGenerali::WriteGeneral(TSettingsKey& key) const {
    // Every value ReadGeneral asks for has to be written, because the first one missing would end
    // its reading.
    key.WriteBool(QStringLiteral("ConfirmDelete"), ConfirmDelete);
    key.WriteBool(QStringLiteral("AutomaticaLength"), AutomaticaLength);
    key.WriteBool(QStringLiteral("InsertLabelDevice"), InsertLabelDevice);
    key.WriteBool(QStringLiteral("InsertLabelCable"), InsertLabelCable);
    key.WriteBool(QStringLiteral("BeepOnConnect"), BeepOnConnect);
    key.WriteBool(QStringLiteral("PrintDirectDraw"), PrintDirectDraw);
    key.WriteInteger(QStringLiteral("PrintPreviewZoom"), PrintPreviewZoom);
    key.WriteInteger(QStringLiteral("PrintPreviewStatus"), PrintPreviewStatus);
}

void TImpostazioniGenerali::WriteRecentFiles(TSettingsKey& key) const {
    // All the slots are written, the unused ones as empty texts. With two files in the list, File3
    // and those after it are blanked, so entries of an earlier, longer list do not return.
    for (int n = 1; n <= MaxRecentFiles; ++n)
        key.WriteText(QStringLiteral("File%1").arg(n),
                      n <= FRecentFiles.size() ? FRecentFiles[n - 1] : QString());
}

void TImpostazioniGenerali::WriteFonts(TSettingsKey& key) const {
    const auto font = [&key](const QString& prefix, const TFontSpec& f) {
        key.WriteText(prefix + QStringLiteral("Name"), f.Name);
        key.WriteInteger(prefix + QStringLiteral("Charset"), f.Charset & 0xFF);
        key.WriteInteger(prefix + QStringLiteral("Color"), f.Color);
        key.WriteInteger(prefix + QStringLiteral("Size"), f.Size);
    };
    font(QStringLiteral("FontLabelDispositivi"), FontLabelDispositivi);
    font(QStringLiteral("FontLabelCable"), FontLabelCable);
}

void TImpostazioniGenerali::WriteHttp(TSettingsKey& key) const {
    key.WriteBool(QStringLiteral("HttpUsaProxy"), HttpUsaProxy);
    key.WriteText(QStringLiteral("HttpProxy"), HttpProxy);
    key.WriteInteger(QStringLiteral("HttpProxyPort"), HttpProxyPort);
    key.WriteInteger(QStringLiteral("HttpTimeout"), HttpTimeout);
    key.WriteText(QStringLiteral("HttpProxyUser"), HttpProxyUser);
    key.WriteText(QStringLiteral("HttpProxyPass"), HttpProxyPass);
    key.WriteInteger(QStringLiteral("AutoUpdate"), AutoUpdate);
    // Only the day is stored. Nothing is lost, as ScheduleNextUpdate sets midnight and
    // IsUpdateCheckDue compares dates.
    key.WriteText(QStringLiteral("AutoUpdateNext"), FormatIsoDate(AutoUpdateNext.date()));
    key.WriteBool(QStringLiteral("AutoUpdateEnabled"), AutoUpdateEnabled);
}

void TImpostazioniGenerali::WriteCustomRange(TSettingsKey& key) const {
    for (int i = 0; i < TNormativa::ValueCount; ++i)
        key.WriteText(LimitValueName(i), FormatUserNumberText(FCustomLimits->ValueAt(i)));
    key.WriteBool(QStringLiteral("OnlyOutlet"), OnlyOutlet);
    key.WriteBool(QStringLiteral("ColorateQuality"), ColorateQuality);
    key.WriteInteger(QStringLiteral("CurrentLimits"), static_cast<int>(FLimitsChoice));
}

// ---- numbers as texts

std::optional<double> ParseUserNumberText(const QString& text) {
    double value = 0;
    if (!TryParseNumber(text, value)) return std::nullopt;
    return value;
}

QString FormatUserNumberText(double value) {
    // Gives the shortest digits that read back as the same double, so saving does not round a
    // limit. QString::number writes a point whatever the locale, and the next line swaps it for
    // the current separator: 47.5 becomes "47,5" where that is a comma.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    text.replace(QLatin1Char('.'), CurrentFormatSettings().DecimalSeparator);
    return text;
}
