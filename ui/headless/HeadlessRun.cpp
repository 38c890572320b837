/*
 * Lets the model run with nobody at the screen. THeadlessEnvironment installs its own settings,
 * localisation and UI services in the program's globals and puts the former ones back at its end.
 * Messages shown in between are recorded with the number MessageNumberOf finds for them, and
 * answered at once. CalculateProject adds to each record the device being calculated, through the
 * subject callback it sets for the length of the run.
 */
#include "HeadlessRun.h"

#include "Foglio.h"
#include "Localizzazione.h"
#include "ProgettoFile.h"
#include "ValuteNazioni.h"

#include <QRegularExpression>
#include <QScopeGuard>

// ---- recording UI services -------------------------------------------------------------------

void TRecordingUIServices::Record(TMsgKind kind, const QString& text) {
    // The subject is asked now, while the message is being shown; later the driver may be at
    // another device.
    FShown.push_back(TShownMessage{kind, MessageNumberOf(text), text, FSubject ? FSubject() : nullptr});
}

TMsgResult TRecordingUIServices::MessageBox(TMsgKind kind, const QString&, const QString& text,
                                            TMsgButtons buttons) {
    Record(kind, text);
    switch (buttons) {
    case TMsgButtons::OkCancel:
    case TMsgButtons::YesNoCancel:
        return TMsgResult::Cancel;
    case TMsgButtons::YesNo:
        return TMsgResult::No;
    default:
        return TMsgResult::Ok;
    }
}

QString TRecordingUIServices::LastShown(size_t since) const {
    // since is a count of messages taken earlier: with 5 shown, 2 gives the fifth and 5 gives
    // nothing.
    if (FShown.size() <= since) return {};
    // The replacement works on a copy, so the recorded text keeps its line breaks.
    return QStringLiteral(": ") + QString(FShown.back().Text).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

void TRecordingUIServices::ShowMessage(const QString& text) {
    Record(TMsgKind::Information, text);
}

bool TRecordingUIServices::InputBox(const QString&, const QString&, QString&) {
    return false;
}

int TRecordingUIServices::ShowForm(TFormData&) {
    return ModalResultCancel;
}

namespace {

// A message text as a pattern: its placeholders stand for any text, its line-break
// placeholders for a line break; and the length of what stays fixed.
struct TMessagePattern {
    int Number = 0;
    QRegularExpression Pattern;
    qsizetype FixedLength = 0;
};

std::vector<TMessagePattern> MakeMessagePatterns() {
    static const QRegularExpression placeholder(QStringLiteral("<[A-Z]+>"));
    std::vector<TMessagePattern> patterns;
    for (int n = 0; n < TLocale::MessageCount; ++n) {
        const QString text = MessageText(n);
        // An empty text would become a pattern that claims every empty message.
        if (text.isEmpty()) continue;
        QString pattern = QStringLiteral("^");
        qsizetype fixed = 0;
        qsizetype from = 0;
        for (QRegularExpressionMatchIterator it = placeholder.globalMatch(text); it.hasNext();) {
            // For example "A<X>B<NL>C" becomes ^A.*B\nC$ with a fixed length of 4: the three
            // letters and the line break.
            const QRegularExpressionMatch match = it.next();
            const QString literal = text.mid(from, match.capturedStart() - from);
            pattern += QRegularExpression::escape(literal);
            fixed += literal.size();
            const QString name = match.captured();
            if (name == QLatin1String("<NEWLINE>") || name == QLatin1String("<NL>")) {
                pattern += QStringLiteral("\\n");
                ++fixed;
            } else {
                pattern += QStringLiteral(".*");
            }
            from = match.capturedEnd();
        }
        pattern += QRegularExpression::escape(text.mid(from)) + QLatin1Char('$');
        fixed += text.size() - from;
        // The dot has to match line breaks too, as the value put in for a placeholder may hold
        // some.
        patterns.push_back(TMessagePattern{
            n, QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption), fixed});
    }
    return patterns;
}

} // namespace

int MessageNumberOf(const QString& text) {
    // Built at the first call and kept for the whole process: the message texts must be loaded by
    // then, and later changes to them are not seen.
    static const std::vector<TMessagePattern> patterns = MakeMessagePatterns();
    int number = -1;
    qsizetype best = -1;
    // Only a strictly longer fixed part replaces the match so far, so among equals the lowest
    // number stays; best starts at -1 so that a text of placeholders alone can still match.
    for (const TMessagePattern& p : patterns)
        if (p.FixedLength > best && p.Pattern.match(text).hasMatch()) {
            number = p.Number;
            best = p.FixedLength;
        }
    // A message shown with its reason below it (a damaged record named) is its first line.
    if (number < 0 && text.contains(u'\n')) return MessageNumberOf(text.section(u'\n', 0, 0));
    return number;
}

// ---- environment -----------------------------------------------------------------------------

THeadlessEnvironment::THeadlessEnvironment()
    : FCurrencies(std::make_unique<TListValuta>()),
      FSettings(std::make_unique<TImpostazioniGenerali>(*FCurrencies)), FLocale(std::make_unique<TLocale>()),
      FSavedSettings(Impostazioni), FSavedLocale(Locale), FSavedServices(&UIServices()) {
    // The former pointers were already kept by the member initialisers; from here on the globals
    // point at objects this one owns.
    Impostazioni = FSettings.get();
    Locale = FLocale.get();
    SetUIServices(&Messages);
}

THeadlessEnvironment::~THeadlessEnvironment() {
    // Runs before the members are destroyed, so the globals are not left pointing at dead objects.
    // Nested environments must end in the reverse order of their making.
    SetUIServices(FSavedServices);
    Locale = FSavedLocale;
    Impostazioni = FSavedSettings;
}

// ---- projects -------------------------------------------------------------------------------

std::unique_ptr<TProgettoFile> NewDrawnProject(TListLibrerie& libraries, TDrawnSheetsHost& host) {
    return TProgettoFile::NewOrRecover({.Libraries = &libraries, .Host = &host});
}

bool CalculateProject(TProgetto& project, TRecordingUIServices& messages) {
    project.SetCurrentSheet(project.FirstUnfrozenSheet(), true);
    project.SetCalculationInteractive(true);
    project.SetResultsInvalid(true);
    const TCalcoloDistribuzione& driver = project.Calculation();
    messages.SetSubject([&driver] { return driver.DeviceAtWork(); });
    // The callback holds a reference to this project's driver, so it is removed on every way out,
    // an exception included. A subject set before the call is not brought back.
    const auto forget = qScopeGuard([&messages] { messages.SetSubject({}); });
    return project.SetWorkMode(swmCalculation);
}
