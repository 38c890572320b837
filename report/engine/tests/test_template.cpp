// A report's template: loading and saving through a file ".rtm" or a pipeline of templates, the
// form and the offset found on loading and kept on saving, the events, the refusals with the
// report left as it was, New, and the template reached by name.

#include "EngineTestKit.h"
#include "ReportModelKit.h"
#include "ReportRunKit.h"

#include "Band.h"
#include "Definition.h"
#include "JITPipeline.h"
#include "Group.h"
#include "ModelReflection.h"
#include "Reflection.h"
#include "Report.h"
#include "ReportErrors.h"
#include "Template.h"

#include "FileAccess.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Shared ground for the tests: Rows supplies the data pipeline, Dir holds the files, and Events
// gathers the template's events as words in the order they fire. The string only grows, so a test
// clears it right before the call it measures. The handlers set by Target capture the fixture, so
// a report from Target must not outlive the test.
class Templates : public TReportRun {
protected:
    const TTestGuiApplication App;
    // The marks a later load is checked by: one group and a page limit of 7. A fresh report from
    // Target has no group, so a count of 1 shows that the definition really came in.
    std::unique_ptr<TrpReport> Grouped() {
        auto report = NewReport(Rows);
        AddGroup(*report, Rows, 8000);
        report->SetPageLimit(7);
        NameDefinitionObjects(*report);
        return report;
    }
    // A fresh report with its template on the file; the events are counted in Events.
    std::unique_ptr<TrpReport> Target(const QString& path) {
        auto report = std::make_unique<TrpReport>(*Printers, &Other);
        TrpReportTemplate& t = report->Template();
        t.FileName = path;
        t.Pipelines = {&Rows.Pipeline};
        // The save-start event is not recorded, so a save shows up in Events as "save-end " alone.
        t.LoadStartHandler = [this](TrpTemplate&) { Events += "load-start "; };
        t.LoadEndHandler = [this](TrpTemplate&) { Events += "load-end "; };
        t.SaveEndHandler = [this](TrpTemplate&) { Events += "save-end "; };
        return report;
    }
    TRows Rows{{"Anna", "Bruno", "Carla"}, {"A", "B", "C"}};
    TrpOwner Other;
    QTemporaryDir Dir;
    std::string Events;
};

// Each case runs a whole round trip: write the file, load it, check what was found, change the
// report, save it in place and compare the bytes.
TEST_F(Templates, FilesLoadInTheirFormAtTheirOffset) {
    auto report = Grouped();
    const QByteArray binary = ReportDefinitionBytes(*report);
    const QByteArray text = ReportDefinitionBytes(*report, true);
    // The length is given because the zero bytes would otherwise end the string: 4 bytes of
    // pointer plus the first 12 characters of the text make 16. The literal is split in two
    // because the "c" and "a" after it are hex digits and would be read as part of the last
    // escape.
    const QByteArray pointer("\x10\x00\x00\x00" "caller's area", 16); // the first 4 bytes give 16
    struct Case {
        const char* name;
        QByteArray file;
        int askedOffset;
        TrpFormatType format; // read, and written again
        int offset;           // found
    };
    // The offset asked for and the offset found are separate columns. Ten digits stand before the
    // text form, so asking for 10 finds it at 10. Asking for 5 where the data starts at 0 still
    // loads, and the template then reports 0.
    const Case cases[] = {
        {"binary", binary, 0, ftBinary, 0},
        {"text", text, 0, ftASCII, 0},
        {"area pointed to", pointer + binary, 0, ftBinary, 16},
        {"text at the offset asked", "0123456789" + text, 10, ftASCII, 10},
        {"offset asked, data at 0", binary, 5, ftBinary, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".rtm"));
        WriteWholeFile(path, c.file);
        auto loaded = Target(path);
        loaded->Template().Offset = c.askedOffset;
        // Set beforehand so that the check after loading proves that the load cleared the flag; a
        // flag that was never set would pass as well.
        loaded->SetModified(true);
        // The save of the case before has left "save-end " in the string.
        Events.clear();
        loaded->Template().LoadFromFile();
        EXPECT_FALSE(loaded->Modified());
        EXPECT_EQ(Events, "load-start load-end ");
        EXPECT_EQ(loaded->GroupCount(), 1);
        EXPECT_EQ(loaded->PageLimit(), 7);
        EXPECT_EQ(loaded->Template().Format, c.format);
        EXPECT_EQ(loaded->Template().Offset, c.offset);
        EXPECT_EQ(loaded->Template().FileName, path); // the template's own settings stay
        // Saved again in place: the leading area stays the caller's, the form the one read.
        loaded->SetPageLimit(9);
        // The flag is raised again for the same reason as before the load, this time to prove that
        // saving clears it.
        loaded->SetModified(true);
        loaded->Template().SaveToFile();
        EXPECT_FALSE(loaded->Modified());
        const QByteArray saved = ReadWholeFile(path, MaxDefinitionFileBytes);
        // With an offset of 16 this compares the 16 leading bytes with those first written; with
        // an offset of 0 both sides are empty and the next check covers the whole file.
        EXPECT_EQ(saved.left(c.offset), c.file.left(c.offset));
        // The expected bytes are made from the report after its page limit became 9, so an unsaved
        // change, the wrong form or leftover bytes behind the definition would fail here.
        EXPECT_EQ(saved.mid(c.offset), ReportDefinitionBytes(*loaded, c.format == ftASCII));
    }
}

TEST_F(Templates, RefusalsNameTheirCauseAndLeaveTheReport) {
    auto report = Grouped();
    const QString good = Dir.filePath(QStringLiteral("good.rtm"));
    const QString junk = Dir.filePath(QStringLiteral("junk.rtm"));
    const QString locked = Dir.filePath(QStringLiteral("locked.rtm"));
    WriteWholeFile(good, ReportDefinitionBytes(*report));
    WriteWholeFile(junk, "\x08\x00\x00\x00 neither signature anywhere");
    WriteWholeFile(locked, "old bytes");
    // Only the owner's read bit stays. IsReadOnly looks at the permission bits and does not try to
    // open the file, so the case also holds for a user who could write to it regardless.
    QFile::setPermissions(locked, QFile::ReadOwner);
    struct Case {
        const char* name;
        QString file;
        bool save;
        const char* message; // the error's text holds it
        const char* events;
    };
    // The events show how far each call came. A missing file is refused before load-start, while a
    // file without a signature fails between the two load events. Saving sends save-end before the
    // read-only check. A folder is not a regular file, so IsReadOnly lets it through and the write
    // itself refuses it; its empty message matches any text, leaving the path as the thing
    // checked.
    const Case cases[] = {
        {"missing file", Dir.filePath(QStringLiteral("none.rtm")), false, "File not found: ", ""},
        {"no signature", junk, false, "Invalid Template Format", "load-start load-end "},
        {"read-only file", locked, true, "File is read-only. ", "save-end "},
        {"a folder", Dir.path(), true, "", "save-end "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = Target(c.file);
        target->SetPageLimit(3);
        // Taken after the page limit is set to 3, so the comparison at the end would notice a
        // refused call that changed or emptied the report.
        const QByteArray before = ReportDefinitionBytes(*target);
        Events.clear();
        try {
            if (c.save) target->Template().SaveToFile();
            else target->Template().LoadFromFile();
            // Reached only when the call returned normally. It records a failure without leaving
            // the loop, so the remaining checks and cases still run.
            ADD_FAILURE() << "not refused";
        } catch (const EZovovuZadaruvError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.message))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(c.file)) << e.Message().toStdString();
        }
        EXPECT_EQ(Events, c.events);
        EXPECT_EQ(ReportDefinitionBytes(*target), before);
    }
    EXPECT_EQ(ReadWholeFile(locked, MaxDefinitionFileBytes), QByteArray("old bytes"));
    // The write permission is given back before the temporary folder is removed with the fixture.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner);
}

// The pipeline stands in for a table with one row: its name field answers "Sample" and its BLOB
// field returns the definition's bytes through the picture callback.
TEST_F(Templates, TemplatesInAPipeline) {
    auto report = Grouped();
    const QByteArray binary = ReportDefinitionBytes(*report);
    TrpJITPipeline templates(&Form);
    templates.DefineField(QStringLiteral("NAME"), dtString, 20);
    templates.DefineField(QStringLiteral("BODY"), dtBLOB, 0);
    templates.SetRecordCount(1);
    templates.OnGetFieldValue = [](const QString&, TrpVariant& value) { value = TrpVariant(QStringLiteral("Sample")); };
    templates.OnGetFieldAsPicture = [&](const QString&) { return binary; };
    auto target = Target(QString());
    TrpTemplateDBSettings& db = target->Template().DatabaseSettings;
    // This turns Load, Save and the description from the file to the pipeline settings.
    target->Template().SaveTo = stDatabase;
    // The settings are still empty, so the load is refused before its start event and before a
    // pipeline is touched.
    EXPECT_THROW(target->Template().Load(), ETemplateLoadError); // no pipeline
    db = {&templates, QStringLiteral("Sample"), QStringLiteral("NAME"), QStringLiteral("BODY")};
    target->Template().Load();
    EXPECT_EQ(target->GroupCount(), 1);
    EXPECT_EQ(target->Template().GetDescription(), QStringLiteral("Sample"));

    struct Case {
        const char* name;
        const char* field;
        const char* message;
    };
    // The first case fails in the search, as the only row is "Sample". The second finds that row
    // but names a string field as the one holding the template, so the field's type is refused.
    const Case cases[] = {
        {"Missing", "BODY", "Record not found: Missing"},
        {"Sample", "NAME", "Cannot store a template to a field of this type."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto untouched = Target(QString());
        untouched->Template().DatabaseSettings = {&templates, QString::fromLatin1(c.name), QStringLiteral("NAME"),
                                                  QString::fromLatin1(c.field)};
        try {
            // Called directly, so SaveTo does not matter here and can keep its default.
            untouched->Template().LoadFromDatabase();
            ADD_FAILURE() << "loaded";
        } catch (const ETemplateLoadError& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
        }
        // The stored definition has one group; a count of 0 shows that nothing of it was taken
        // over.
        EXPECT_EQ(untouched->GroupCount(), 0);
    }
    // Pipelines have no write operation.
    EXPECT_THROW(target->Template().Save(), ETemplateSaveError);
}

TEST_F(Templates, NewKeepsTheDetailPipeline) {
    auto report = Grouped();
    auto* detail = dynamic_cast<TrpDetailBand*>(report->GetDetailBand());
    ASSERT_NE(detail, nullptr);
    TrpJITPipeline own(&Form);
    detail->SetDataPipeline(&own);
    report->Template().FileName = QStringLiteral("somewhere.rtm");
    int news = 0;
    report->Template().NewHandler = [&](TrpTemplate&) { ++news; };
    report->Template().New();
    EXPECT_EQ(news, 1);
    EXPECT_EQ(report->GroupCount(), 0);
    EXPECT_EQ(report->BandCount(), 3); // the default header, detail and footer
    ASSERT_NE(report->GetBand(btHeader), nullptr);
    EXPECT_NE(report->GetBand(btHeader)->mmHeight(), 20000);
    // The band is fetched again because New frees the old ones; the earlier detail pointer must
    // not be used from here on.
    auto* fresh = dynamic_cast<TrpDetailBand*>(report->GetDetailBand());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->DataPipeline(), &own);
    EXPECT_EQ(fresh->ObjectCount(), 0);
    EXPECT_TRUE(report->Template().FileName.isEmpty());
}

// Settings and methods of the template are used through reflection only, with a dotted path
// leading from the report to its template.
TEST_F(Templates, TheTemplateIsReachedByName) {
    auto report = Grouped();
    const QString path = Dir.filePath(QStringLiteral("named.rtm"));
    const TrfClass* rtti = TrfRTTIClassRegistry::FindRTTIClass(*report);
    void* handle = ReflectionHandle(*report);
    ASSERT_TRUE(rtti->SetPropValue(handle, QStringLiteral("Template.FileName"), TrpVariant(path)));
    // An enumeration value can be given as its name; the file saved below proves that it took
    // effect.
    ASSERT_TRUE(rtti->SetPropValue(handle, QStringLiteral("Template.Format"), TrpVariant(QStringLiteral("ftASCII"))));
    // SaveTo is at its default, stFile, so the description is the file name set above.
    EXPECT_EQ(rtti->GetPropText(handle, QStringLiteral("Template.Description")), path);
    EXPECT_EQ(rtti->GetPropText(handle, QStringLiteral("Template.SaveTo")), QStringLiteral("stFile"));
    // The property has no setter, as its value is worked out from the file.
    EXPECT_FALSE(rtti->SetPropValue(handle, QStringLiteral("Template.ReadOnly"), TrpVariant(true)));
    EXPECT_EQ(EnumTypeValues(QStringLiteral("TrpFormatType")), QStringList({"ftBinary", "ftASCII"}));
    EXPECT_EQ(EnumTypeValues(QStringLiteral("TrpSaveToType")), QStringList({"stDatabase", "stFile"}));

    const TrfClass* templateClass = TrfRTTIClassRegistry::FindRTTIClassByName(QStringLiteral("TrpReportTemplate"));
    ASSERT_NE(templateClass, nullptr);
    TrpParamList none;
    // The class passed through here is TrpReportTemplate, while SaveToFile is registered on its
    // parent TrpTemplate, so the call also covers inherited methods.
    ASSERT_TRUE(templateClass->CallMethod(&report->Template(), QStringLiteral("SaveToFile"), none));
    EXPECT_TRUE(ReadWholeFile(path, MaxDefinitionFileBytes).startsWith("object "));
    // Stored with the report, the template's settings do not move into a report loading it.
    auto loaded = Target(Dir.filePath(QStringLiteral("elsewhere.rtm")));
    // Loaded without going through the template's own LoadFromFile, which would set Format from
    // the form it read. The definition carries "named.rtm" and ftASCII; the target must keep
    // "elsewhere.rtm" and ftBinary.
    LoadReportDefinition(*loaded, ReadWholeFile(path, MaxDefinitionFileBytes), {&Rows.Pipeline});
    EXPECT_EQ(loaded->Template().FileName, Dir.filePath(QStringLiteral("elsewhere.rtm")));
    EXPECT_EQ(loaded->Template().Format, ftBinary);
}

} // namespace
