// The report text file of described reports whose numbers are wider than their fields: every
// number printed whole, apart from the next and in the order of the columns, beside the words
// of the line (which their fields may cut).

#include "Cp1252.h"
#include "DescribedReport.h"
#include "FakePrinterList.h"
#include "FileAccess.h"
#include "FixedMetricsCanvas.h"
#include "Report.h"
#include "ReportDescription.h"
#include "UIServices.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ReportText : public ::testing::Test {
protected:
    void SetUp() override { SetUIServices(&Services); }
    void TearDown() override { SetUIServices(nullptr); }

    // The lines of the report text file of the described report that hold a character.
    QStringList PrintedLines(const QByteArray& json) {
        TrpDescribedReport described(ReadReportDescription(json), *Printers);
        TrpReport& report = described.Report();
        const QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("report.txt"));
        report.SetDeviceType(QStringLiteral("ReportTextFile"));
        report.TextFileName = path;
        report.ShowPrintDialog = false;
        report.ShowCancelDialog = false;
        report.Print();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("(no file)")};
        QStringList lines;
        for (const QString& line : Cp1252::Decode(file.readAll()).split(QStringLiteral("\r\n")))
            if (!line.trimmed().isEmpty()) lines << line;
        return lines;
    }

    // The line holds the texts in this order and nothing else, a text with digits whole and
    // one without a start of it at least (its field may cut it); a blank or more between two
    // texts with digits, as many as the grid leaves between the others (fields share cells).
    static bool Holds(const QString& line, const QStringList& texts) {
        const auto digits = [](const QString& text) {
            return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
        };
        QString pattern = QStringLiteral("^ *");
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QString& text = texts[i];
            if (i > 0)
                pattern += digits(text) && digits(texts[i - 1]) ? QStringLiteral(" +") : QStringLiteral(" *");
            if (digits(text)) {
                pattern += QRegularExpression::escape(text);
                continue;
            }
            QStringList starts;
            for (qsizetype n = text.size(); n > 0; --n)
                starts << QRegularExpression::escape(text.left(n));
            pattern += QStringLiteral("(?:%1)").arg(starts.join(u'|'));
        }
        return QRegularExpression(pattern + QStringLiteral(" *$")).match(line).hasMatch();
    }

    // Each row of the report's data is a line of its own, in order.
    void ExpectRows(const QStringList& lines, const std::vector<QStringList>& rows) {
        ASSERT_GE(lines.size(), qsizetype(rows.size())) << lines.join(u'\n').toStdString();
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_TRUE(Holds(lines[qsizetype(i)], rows[i]))
                << "row " << i << ": \"" << lines[qsizetype(i)].toStdString() << "\" for "
                << rows[i].join(u'|').toStdString();
    }

    static QByteArray Fixture(const char* name) {
        return ReadWholeFile(QStringLiteral(ONDA_TEST_DATA "/") + QLatin1String(name),
                             MaxReportDescriptionBytes);
    }

    TFixedMetricsMeasuring Measuring;
    TScriptedUIServices Services;
    std::unique_ptr<TFakePrinterList> Printers = OnePrinter({PaperA4});
};

} // namespace

// Reports of three numbers in fields narrower than the numbers, and a word after them, by the
// alignment of each field and the room between the fields.
TEST_F(ReportText, NumbersWiderThanTheirFieldsPrintWholeApartAndInOrder) {
    const std::vector<QStringList> rows = {
        {"693044", "354978", "-20495.81", "pcs"},
        {"1,244.5", "12", "3", "m"},
        {"10", "1,244.5", "100,475.33", "each"},
        {"7", "8", "9", "set"},
    };
    const struct {
        const char* Alignments[3];
        double Gap; // millimetres between a field's end and the next field
    } cases[] = {
        {{"left", "left", "left"}, 0},       {{"left", "left", "left"}, 3},
        {{"left", "left", "left"}, 6},       {{"right", "right", "right"}, 0},
        {{"right", "right", "right"}, 2},    {{"right", "right", "right"}, 6},
        {{"center", "center", "center"}, 0}, {{"center", "center", "center"}, 1},
        {{"center", "center", "center"}, 4}, {{"right", "left", "center"}, 5},
    };
    for (const auto& c : cases) {
        const QString what = QStringLiteral("%1 %2 %3, %4 mm apart")
                                 .arg(QLatin1String(c.Alignments[0]), QLatin1String(c.Alignments[1]),
                                      QLatin1String(c.Alignments[2]))
                                 .arg(c.Gap);
        SCOPED_TRACE(what.toStdString());
        QJsonArray fields, data, components;
        double left = 5;
        for (int k = 0; k < 4; ++k) {
            const QString name = QStringLiteral("F%1").arg(k);
            fields.append(QJsonObject{{"name", name}});
            components.append(QJsonObject{{"class", "dbText"},
                                          {"field", name},
                                          {"left", left},
                                          {"top", 1},
                                          {"width", 4},
                                          {"height", 5},
                                          {"font", QJsonObject{{"name", "Courier New"}, {"size", 9}}},
                                          {"alignment", k < 3 ? c.Alignments[k] : "left"}});
            left += 4 + c.Gap;
        }
        for (const QStringList& row : rows)
            data.append(QJsonArray::fromStringList(row));
        const QJsonObject report{
            {"name", what},
            {"paper", QJsonObject{{"width", 210}, {"height", 297}, {"margins", 10}}},
            {"passes", 1},
            {"data", QJsonObject{{"fields", fields}, {"rows", data}}},
            {"bands",
             QJsonArray{QJsonObject{{"kind", "detail"}, {"height", 6}, {"components", components}}}}};
        ExpectRows(PrintedLines(QJsonDocument(report).toJson()), rows);
    }
}

// Reports where numbers once ran together, swapped places or lost a word after them: a wide
// quantity beside a code and a price; the bill's rows (code, article, description, the sheet's,
// the added and the total quantity, price, amount) and its total; a six-digit quantity before
// its unit.
TEST_F(ReportText, NumbersOfTheBillAndItsNeighboursStayWholeAndInOrder) {
    ExpectRows(PrintedLines(Fixture("report-text-numbers-merge.json")),
               {{"PT49442", "693044", "354978"}, {"K50288", "1", "-20495.81"}});
    ExpectRows(
        PrintedLines(Fixture("report-text-bill-rows.json")),
        {{"CAV-5", "Cavo", "Cavo coassiale 5 mm", "137", "0", "137", "0,38", "52,06"},
         {"CAV-10", "Cavo", "Cavo coassiale 10 mm", "1,234.5", "10", "1,244.5", "1.10", "1,368.95"},
         {"FIB-1", "Fibra", "Fibra ottica", "100,475.33", "0", "100,475.33", "0.70", "70,332.73"},
         {"OTX-1310", "Trasmettitore", "Trasmettitore ottico", "1", "0", "1", "1,290.00", "1,290.00"},
         {"AMP-TS2", "Amplificatore", "Amplificatore TV/SAT 2 stadi", "12", "3", "15", "79.00", "1,185.00"},
         {"PRS-T", "Presa", "Presa terminale", "2,048", "12", "2,060", "5.40", "11,124.00"},
         {"Totale IVA esclusa (\u20ac):", "85,352.74"}});
    ExpectRows(PrintedLines(Fixture("report-text-label-over-number.json")),
               {{"137", "m", "each"}, {"5", "pcs", "each"}, {"123456", "m", "each"}});
}
