// A report's template: loading and saving through a file ".rtm" or a pipeline of templates, the
// form and the offset found on loading and kept on saving, the events, the refusals with the
// report left as it was, New, and the template reached by name.

#include "EngineTestKit.h"
#include "ReportModelKit.h"
#include "ReportRunKit.h"

#include "Band.h"
#include "Definition.h"
#include "Group.h"
#include "JITPipeline.h"
#include "ModelReflection.h"
#include "Reflection.h"
#include "Report.h"
#include "ReportErrors.h"
#include "ReportForms.h"
#include "SubReport.h"
#include "Template.h"
#include "TemplateListKit.h"
#include "TextComponents.h"

#include "ComponentStream.h"
#include "FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The error dialog as a script: it answers in turn and keeps what it was shown.
class TScriptedTemplateErrorDialog : public TrpCustomTemplateErrorDialog {
public:
    static inline std::vector<int> Answers;
    static inline QStringList Shown;
    static inline std::vector<bool> Ignorable;
    int ShowModal() override {
        Shown << Model.Message;
        Ignorable.push_back(Model.CanIgnore);
        if (Answers.empty()) return rpModalCancel;
        const int answer = Answers.front();
        Answers.erase(Answers.begin());
        return answer;
    }
    static void Script(std::vector<int> answers) {
        Answers = std::move(answers);
        Shown.clear();
        Ignorable.clear();
    }
};

class Templates : public TReportRun {
protected:
    const TTestGuiApplication App;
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
        t.LoadStartHandler = [this](TrpTemplate&) { Events += "load-start "; };
        t.LoadEndHandler = [this](TrpTemplate&) { Events += "load-end "; };
        t.SaveEndHandler = [this](TrpTemplate&) { Events += "save-end "; };
        return report;
    }
    // A child report's template (a definition whose root is a child report) whose detail band
    // holds a label and a subreport; the subreport's child report is saved as a template of the
    // file named, when one is.
    void WriteChildTemplate(const QString& path, const QString& caption, const QString& named) {
        TrpOwner form;
        auto report = NewReport(Rows);
        TrpBand* detail = report->GetDetailBand();
        auto* holder = new TrpSubReport(&form);
        holder->SetBand(detail);
        TrpChildReport& child = *holder->Report();
        auto* label = new TrpLabel(&form);
        label->SetBand(child.GetDetailBand());
        label->SetCaption(caption);
        if (!named.isEmpty()) {
            auto* sub = new TrpSubReport(&form);
            sub->SetBand(child.GetDetailBand());
            sub->SetBounds(0, 6000, 100000, 5000);
            sub->Report()->SaveAsTemplate = true;
            sub->Report()->Template().FileName = named;
        }
        NameDefinitionObjects(*report);
        WriteWholeFile(path, ReportDefinitionBytes(child, true));
    }
    // A main report whose subreport's child report is saved as a template of the file named: the
    // definition's file.
    QString WriteMainNaming(const QString& named) {
        const QString main = Dir.filePath(QStringLiteral("main-") + QFileInfo(named).fileName());
        TrpOwner form;
        auto report = NewReport(Rows);
        auto* sub = new TrpSubReport(&form);
        sub->SetBand(report->GetDetailBand());
        sub->Report()->SaveAsTemplate = true;
        sub->Report()->Template().FileName = named;
        NameDefinitionObjects(*report);
        WriteWholeFile(main, ReportDefinitionBytes(*report));
        return main;
    }
    // The labels of the report's subreports, a ">" for each level.
    static QStringList SubreportLabels(TrpCustomReport& report, int depth = 0) {
        QStringList found;
        for (int b = 0; b < report.BandCount(); ++b)
            for (int i = 0; i < report.Bands(b)->ObjectCount(); ++i) {
                TrpComponent* object = report.Bands(b)->Objects(i);
                if (auto* label = dynamic_cast<TrpLabel*>(object))
                    found << QString(depth, u'>') + label->Caption();
                if (auto* sub = dynamic_cast<TrpSubReport*>(object); sub && sub->Report())
                    found << SubreportLabels(*sub->Report(), depth + 1);
            }
        return found;
    }
    TRows Rows{{"Anna", "Bruno", "Carla"}, {"A", "B", "C"}};
    TrpOwner Other;
    QTemporaryDir Dir;
    std::string Events;
};

TEST_F(Templates, FilesLoadInTheirFormAtTheirOffset) {
    auto report = Grouped();
    const QByteArray binary = ReportDefinitionBytes(*report);
    const QByteArray text = ReportDefinitionBytes(*report, true);
    const QByteArray pointer("\x10\x00\x00\x00" "caller's area", 16); // the first 4 bytes give 16
    struct Case {
        const char* name;
        QByteArray file;
        int askedOffset;
        TrpFormatType format; // read, and written again
        int offset;           // found
    };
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
        loaded->SetModified(true);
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
        loaded->SetModified(true);
        loaded->Template().SaveToFile();
        EXPECT_FALSE(loaded->Modified());
        const QByteArray saved = ReadWholeFile(path, MaxDefinitionFileBytes);
        EXPECT_EQ(saved.left(c.offset), c.file.left(c.offset));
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
    QFile::setPermissions(locked, QFile::ReadOwner);
    struct Case {
        const char* name;
        QString file;
        bool save;
        const char* message; // the error's text holds it
        const char* events;
    };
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
        const QByteArray before = ReportDefinitionBytes(*target);
        Events.clear();
        try {
            if (c.save) target->Template().SaveToFile();
            else target->Template().LoadFromFile();
            ADD_FAILURE() << "not refused";
        } catch (const EZovovuZadaruvError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.message))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(c.file)) << e.Message().toStdString();
        }
        EXPECT_EQ(Events, c.events);
        EXPECT_EQ(ReportDefinitionBytes(*target), before);
    }
    EXPECT_EQ(ReadWholeFile(locked, MaxDefinitionFileBytes), QByteArray("old bytes"));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner);
}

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
    target->Template().SaveTo = stDatabase;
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
            untouched->Template().LoadFromDatabase();
            ADD_FAILURE() << "loaded";
        } catch (const ETemplateLoadError& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
        }
        EXPECT_EQ(untouched->GroupCount(), 0);
    }
    // A pipeline its owner does not write refuses the save.
    EXPECT_THROW(target->Template().Save(), ETemplateSaveError);
}

// Templates saved into a list in memory through a pipeline: a new name adds a record, a known one
// is written over; a memo takes the text form only, a BLOB either form; each loads back as saved.
TEST_F(Templates, TemplatesSavedIntoAPipeline) {
    QStringList names, memos;
    QList<QByteArray> blobs;
    int posted = 0;
    TrpJITPipeline list(&Form);
    list.DefineField(QStringLiteral("NAME"), dtString, 20);
    list.DefineField(QStringLiteral("BODY"), dtBLOB, 0);
    list.DefineField(QStringLiteral("MEMO"), dtMemo, 0);
    list.SetRecordCount(0);
    list.OnGetFieldValue = [&](const QString& field, TrpVariant& value) {
        value = TrpVariant((field == QLatin1String("NAME") ? names : memos).value(list.CurrentIndex()));
    };
    list.OnGetFieldAsPicture = [&](const QString&) { return blobs.value(list.CurrentIndex()); };
    list.OnInsertRecord = [&] {
        names << QString();
        memos << QString();
        blobs << QByteArray();
    };
    list.OnSetFieldValue = [&](const QString& field, const TrpVariant& value) {
        (field == QLatin1String("NAME") ? names : memos)[list.CurrentIndex()] = value.AsString();
    };
    list.OnSetFieldAsPicture = [&](const QString&, const QByteArray& bytes) { blobs[list.CurrentIndex()] = bytes; };
    list.OnPostRecord = [&] { ++posted; };

    struct Case {
        const char* name;
        const char* field;
        TrpFormatType format;
        int records; // after the save
    } const cases[] = {
        {"Text", "MEMO", ftASCII, 1},
        {"Binary", "BODY", ftBinary, 2},
        {"text", "BODY", ftBinary, 2}, // the first record again, its name found without regard to case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto report = Grouped();
        report->SetModified(true);
        report->Template().DatabaseSettings = {&list, QString::fromLatin1(c.name), QStringLiteral("NAME"),
                                               QString::fromLatin1(c.field)};
        report->Template().Format = c.format;
        report->Template().SaveTo = stDatabase;
        report->Template().Save();
        EXPECT_FALSE(report->Modified());
        EXPECT_EQ(names.size(), c.records);
        EXPECT_EQ(list.RecordCount(), c.records);
        auto target = Target(QString());
        target->Template().DatabaseSettings = report->Template().DatabaseSettings;
        target->Template().LoadFromDatabase();
        EXPECT_EQ(target->GroupCount(), 1);
        ASSERT_EQ(target->BandCount(), report->BandCount());
        for (int b = 0; b < report->BandCount(); ++b)
            EXPECT_EQ(target->Bands(b)->ObjectCount(), report->Bands(b)->ObjectCount()) << b;
        EXPECT_EQ(target->PageLimit(), 7);
    }
    EXPECT_EQ(names, QStringList({"Text", "Binary"}));
    EXPECT_EQ(posted, 3);

    // Refused, the list unchanged: the binary form into a memo, no settings, a field of no
    // template type.
    const QStringList before = memos;
    auto report = Grouped();
    TrpReportTemplate& t = report->Template();
    t.DatabaseSettings = {&list, QStringLiteral("Text"), QStringLiteral("NAME"), QStringLiteral("MEMO")};
    t.Format = ftBinary;
    EXPECT_THROW(t.SaveToDatabase(), ETemplateSaveError);
    t.DatabaseSettings = {};
    EXPECT_THROW(t.SaveToDatabase(), ETemplateSaveError);
    t.DatabaseSettings = {&list, QStringLiteral("Text"), QStringLiteral("NAME"), QStringLiteral("NAME")};
    EXPECT_THROW(t.SaveToDatabase(), ETemplateSaveError);
    EXPECT_EQ(memos, before);
    EXPECT_EQ(names.size(), 2);
    EXPECT_EQ(posted, 3);
}

// Each item of a definition that cannot be read is put to the error dialog: Ignore reads on,
// Ignore All reads on without asking again in that load, Cancel leaves the report as it was.
TEST_F(Templates, ReadingErrorsAskTheErrorDialog) {
    RegisterFormClass(TrpFormKind::TemplateErrorDialog, [] { return std::make_unique<TScriptedTemplateErrorDialog>(); });
    auto report = Grouped();
    QByteArray text = ReportDefinitionBytes(*report, true);
    text.insert(text.indexOf('\n') + 1, "  Sparkle = 1\n  Glitter = 2\n");
    const QString path = Dir.filePath(QStringLiteral("damaged.rtm"));
    WriteWholeFile(path, text);
    struct Case {
        const char* name;
        std::vector<int> answers;
        int shown;
        bool loads;
    };
    const Case cases[] = {
        {"ignore each", {rpModalIgnore, rpModalIgnore}, 2, true},
        {"ignore all", {rpModalIgnoreAll}, 1, true},
        {"ignore, then cancel", {rpModalIgnore, rpModalCancel}, 2, false},
        {"cancel", {rpModalCancel}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = Target(path);
        target->SetPageLimit(3);
        const QByteArray before = ReportDefinitionBytes(*target);
        TScriptedTemplateErrorDialog::Script(c.answers);
        Events.clear();
        if (c.loads) {
            target->Template().LoadFromFile();
            EXPECT_EQ(target->GroupCount(), 1);
            EXPECT_EQ(target->PageLimit(), 7);
        } else {
            EXPECT_THROW(target->Template().LoadFromFile(), EInvalidTemplateError);
            EXPECT_EQ(ReportDefinitionBytes(*target), before);
        }
        EXPECT_EQ(Events, "load-start load-end ");
        ASSERT_EQ(TScriptedTemplateErrorDialog::Shown.size(), c.shown);
        EXPECT_EQ(TScriptedTemplateErrorDialog::Shown[0],
                  QStringLiteral("Unknown property \"Sparkle\" of TrpReport\nIgnore the error and continue?"));
        EXPECT_EQ(TScriptedTemplateErrorDialog::Ignorable, std::vector<bool>(size_t(c.shown), true));
    }
    // Ignore All holds for one load: the next one asks again.
    auto again = Target(path);
    TScriptedTemplateErrorDialog::Script({rpModalIgnoreAll, rpModalIgnoreAll});
    again->Template().LoadFromFile();
    again->Template().LoadFromFile();
    EXPECT_EQ(TScriptedTemplateErrorDialog::Shown.size(), 2);

    // A record that holds no definition: the dialog names it, with nothing to ignore.
    TrpJITPipeline templates(&Form);
    templates.DefineField(QStringLiteral("NAME"), dtString, 20);
    templates.DefineField(QStringLiteral("BODY"), dtBLOB, 0);
    templates.SetRecordCount(1);
    templates.OnGetFieldValue = [](const QString&, TrpVariant& value) { value = TrpVariant(QStringLiteral("Empty")); };
    templates.OnGetFieldAsPicture = [](const QString&) { return QByteArray("no definition here"); };
    auto fromRecord = Target(QString());
    fromRecord->Template().DatabaseSettings = {&templates, QStringLiteral("empty"), QStringLiteral("NAME"),
                                               QStringLiteral("BODY")};
    TScriptedTemplateErrorDialog::Script({rpModalIgnore});
    EXPECT_THROW(fromRecord->Template().LoadFromDatabase(), EInvalidTemplateError);
    ASSERT_EQ(TScriptedTemplateErrorDialog::Shown.size(), 1);
    EXPECT_EQ(TScriptedTemplateErrorDialog::Shown[0], QStringLiteral("empty: Invalid Template Format"));
    EXPECT_EQ(TScriptedTemplateErrorDialog::Ignorable, std::vector<bool>{false});
    EXPECT_EQ(fromRecord->GroupCount(), 0);

    // Without a dialog every such item refuses the definition.
    UnregisterFormClass(TrpFormKind::TemplateErrorDialog);
    auto quiet = Target(path);
    EXPECT_THROW(quiet->Template().LoadFromFile(), EInvalidTemplateError);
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
    auto* fresh = dynamic_cast<TrpDetailBand*>(report->GetDetailBand());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->DataPipeline(), &own);
    EXPECT_EQ(fresh->ObjectCount(), 0);
    EXPECT_TRUE(report->Template().FileName.isEmpty());
}

TEST_F(Templates, TheTemplateIsReachedByName) {
    auto report = Grouped();
    const QString path = Dir.filePath(QStringLiteral("named.rtm"));
    const TrfClass* rtti = TrfRTTIClassRegistry::FindRTTIClass(*report);
    void* handle = ReflectionHandle(*report);
    ASSERT_TRUE(rtti->SetPropValue(handle, QStringLiteral("Template.FileName"), TrpVariant(path)));
    ASSERT_TRUE(rtti->SetPropValue(handle, QStringLiteral("Template.Format"), TrpVariant(QStringLiteral("ftASCII"))));
    EXPECT_EQ(rtti->GetPropText(handle, QStringLiteral("Template.Description")), path);
    EXPECT_EQ(rtti->GetPropText(handle, QStringLiteral("Template.SaveTo")), QStringLiteral("stFile"));
    EXPECT_FALSE(rtti->SetPropValue(handle, QStringLiteral("Template.ReadOnly"), TrpVariant(true)));
    EXPECT_EQ(EnumTypeValues(QStringLiteral("TrpFormatType")), QStringList({"ftBinary", "ftASCII"}));
    EXPECT_EQ(EnumTypeValues(QStringLiteral("TrpSaveToType")), QStringList({"stDatabase", "stFile"}));

    const TrfClass* templateClass = TrfRTTIClassRegistry::FindRTTIClassByName(QStringLiteral("TrpReportTemplate"));
    ASSERT_NE(templateClass, nullptr);
    // The objects a template stands among, reached as classes and never written.
    for (const char* name : {"Owner", "Root", "Report", "DatabaseSettings"}) {
        SCOPED_TRACE(name);
        TrfPropRec rec;
        ASSERT_TRUE(templateClass->GetPropRec(QLatin1String(name), rec));
        EXPECT_EQ(rec.DataType, rtClass);
        EXPECT_TRUE(rec.ReadOnly);
    }
    TrpParamList none;
    ASSERT_TRUE(templateClass->CallMethod(&report->Template(), QStringLiteral("SaveToFile"), none));
    EXPECT_TRUE(ReadWholeFile(path, MaxDefinitionFileBytes).startsWith("object "));
    // Stored with the report, the template's settings do not move into a report loading it.
    auto loaded = Target(Dir.filePath(QStringLiteral("elsewhere.rtm")));
    LoadReportDefinition(*loaded, ReadWholeFile(path, MaxDefinitionFileBytes), {&Rows.Pipeline});
    EXPECT_EQ(loaded->Template().FileName, Dir.filePath(QStringLiteral("elsewhere.rtm")));
    EXPECT_EQ(loaded->Template().Format, ftBinary);
}

// A definition saved as a template names the one its content is in: read outside a template
// load, the report takes that content (the settings of its own template stay); read by a template
// load, or by the template it names (itself, or one naming it back), the content it holds.
TEST_F(Templates, AReportSavedAsATemplateLoadsItsContentFromIt) {
    const QString content = Dir.filePath(QStringLiteral("content.rtm"));
    const QString stub = Dir.filePath(QStringLiteral("stub.rtm"));
    const QString self = Dir.filePath(QStringLiteral("self.rtm"));
    const QString missing = Dir.filePath(QStringLiteral("missing.rtm"));
    // The content: one group, seven pages at most; it names the stub back.
    auto grouped = Grouped();
    grouped->SaveAsTemplate = true;
    grouped->Template().FileName = stub;
    WriteWholeFile(content, ReportDefinitionBytes(*grouped));
    // Stubs: no group, three pages at most, saved as a template of the file named.
    const auto saveStub = [&](const QString& path, const QString& named, bool asTemplate) {
        auto report = NewReport(Rows);
        report->SetPageLimit(3);
        report->SaveAsTemplate = asTemplate;
        report->Template().FileName = named;
        report->Template().Format = ftASCII;
        NameDefinitionObjects(*report);
        WriteWholeFile(path, ReportDefinitionBytes(*report, true));
    };
    saveStub(stub, content, true);
    saveStub(self, self, true);
    struct Case {
        const char* name;
        QString file;
        bool templateLoad; // through the report's own template
        int groups, pageLimit;
    } const cases[] = {
        {"stub read", stub, false, 1, 7},
        {"stub read by a template load", stub, true, 0, 3},
        {"content naming the stub back", content, false, 0, 3},
        {"naming itself", self, false, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto loaded = Target(c.templateLoad ? c.file : Dir.filePath(QStringLiteral("own.rtm")));
        if (c.templateLoad)
            loaded->Template().LoadFromFile();
        else
            LoadReportDefinitionFile(*loaded, c.file, {&Rows.Pipeline});
        EXPECT_EQ(loaded->GroupCount(), c.groups);
        EXPECT_EQ(loaded->PageLimit(), c.pageLimit);
        EXPECT_EQ(loaded->Template().FileName,
                  c.templateLoad ? c.file : Dir.filePath(QStringLiteral("own.rtm")));
        EXPECT_EQ(loaded->Template().Format, c.templateLoad ? ftASCII : ftBinary);
        EXPECT_FALSE(loaded->DesignState() & dsLoadingTemplate);
    }
    // The stub read and printed prints the content's pages.
    auto printed = Target(QString());
    LoadReportDefinitionFile(*printed, stub, {&Rows.Pipeline});
    auto own = Grouped();
    EXPECT_EQ(DumpReport(*printed).toStdString(), DumpReport(*own).toStdString());
    // A template that is not there is said, the report keeping the definition's own content.
    saveStub(stub, missing, true);
    auto refused = Target(QString());
    try {
        LoadReportDefinitionFile(*refused, stub, {&Rows.Pipeline});
        ADD_FAILURE() << "loaded";
    } catch (const EOndaError& e) {
        // The definition read and the template it names.
        EXPECT_TRUE(e.Message().contains(stub) && e.Message().contains(missing)) << e.Message().toStdString();
    }
    EXPECT_FALSE(refused->DesignState() & dsLoadingTemplate);
    EXPECT_TRUE(refused->Template().FileName.isEmpty());
}

// A child report's template that holds a subreport naming that same template, or a chain of
// templates that comes back to one being loaded, would load without end: the load ends with the
// template-load error, naming the files on the way. A chain that does not come back loads.
TEST_F(Templates, AChainOfTemplatesThatComesBackEndsWithTheLoadError) {
    const auto write = [&](const QString& path, const char* caption, const QString& named) {
        WriteChildTemplate(path, QLatin1String(caption), named);
    };
    const auto labels = [](TrpCustomReport& report, int depth) { return SubreportLabels(report, depth); };
    const auto file = [&](const char* name) { return Dir.filePath(QLatin1String(name)); };
    write(file("self.rtm"), "self", file("self.rtm"));
    write(file("a.rtm"), "a", file("b.rtm"));
    write(file("b.rtm"), "b", file("./a.rtm"));
    write(file("plain.rtm"), "plain", QString());
    write(file("chain.rtm"), "chain", file("plain.rtm"));
    const struct {
        const char* File;
        QStringList Loaded; // the labels, or none when refused
        QStringList Named;  // the files the error names
    } cases[] = {
        {"self.rtm", {}, {file("self.rtm"), file("self.rtm")}},
        {"a.rtm", {}, {file("a.rtm"), file("b.rtm"), file("./a.rtm")}},
        {"chain.rtm", {">chain", ">>plain"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        // The main report: its subreport's child report saved as a template of the file.
        const QString main = WriteMainNaming(file(c.File));
        auto loaded = Target(QString());
        try {
            LoadReportDefinitionFile(*loaded, main, {&Rows.Pipeline});
            EXPECT_EQ(labels(*loaded, 0), c.Loaded);
        } catch (const ETemplateLoadError& e) {
            EXPECT_TRUE(c.Loaded.isEmpty()) << e.Message().toStdString();
            const QString expected =
                QStringLiteral("TrpTemplate.Load: A child report names a template that is being loaded: ") +
                c.Named.back();
            EXPECT_TRUE(e.Message().endsWith(expected)) << e.Message().toStdString();
            for (const QString& named : c.Named)
                EXPECT_TRUE(e.Message().contains(named)) << e.Message().toStdString();
        }
        EXPECT_FALSE(loaded->DesignState() & dsLoadingTemplate);
    }
    // A file loaded again once its load has ended is no loop.
    auto again = Target(file("chain.rtm"));
    for (int i = 0; i < 2; ++i)
        LoadReportDefinitionFile(*again, Dir.filePath(QStringLiteral("main-chain.rtm")), {&Rows.Pipeline});
    EXPECT_EQ(labels(*again, 0), (QStringList{">chain", ">>plain"}));
    // A template picked among a pipeline's records (as the template dialog opens one) whose child
    // report leads into the loop.
    TTemplateList records({QStringLiteral("Main")},
                          {ReadWholeFile(Dir.filePath(QStringLiteral("main-a.rtm")), 1 << 20)});
    auto picked = Target(QString());
    picked->Template().SaveTo = stDatabase;
    picked->Template().DatabaseSettings = {&records.Pipeline, QStringLiteral("Main"), QStringLiteral("NAME"),
                                           QStringLiteral("BODY")};
    try {
        picked->Template().Load();
        ADD_FAILURE() << "loaded";
    } catch (const ETemplateLoadError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Main: "))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().endsWith(file("./a.rtm"))) << e.Message().toStdString();
    }
    EXPECT_FALSE(picked->DesignState() & dsLoadingTemplate);
}

// Each template load nests a child report a level deeper: a chain of distinct templates loads as
// deep as a definition nests its objects, and one template more ends with the template-load
// error, naming the one refused, before anything of it is read.
TEST_F(Templates, AChainOfTemplatesLoadsAsDeepAsADefinitionNests) {
    const int bound = TComponentReader::MaxNesting;
    // chain-1 names chain-2 ... names chain-N, which names none.
    const auto chain = [&](int length) {
        const auto file = [&](int i) { return Dir.filePath(QStringLiteral("chain%1-%2.rtm").arg(length).arg(i)); };
        for (int i = 1; i <= length; ++i)
            WriteChildTemplate(file(i), QString::number(i), i < length ? file(i + 1) : QString());
        return std::pair{WriteMainNaming(file(1)), file(length)};
    };
    auto loaded = Target(QString());
    LoadReportDefinitionFile(*loaded, chain(bound).first, {&Rows.Pipeline});
    const QStringList labels = SubreportLabels(*loaded);
    ASSERT_EQ(labels.size(), bound);
    EXPECT_EQ(labels.back(), QString(bound, u'>') + QString::number(bound));
    const auto [beyond, refused] = chain(bound + 1);
    auto deeper = Target(QString());
    try {
        LoadReportDefinitionFile(*deeper, beyond, {&Rows.Pipeline});
        ADD_FAILURE() << "loaded";
    } catch (const ETemplateLoadError& e) {
        EXPECT_TRUE(e.Message().endsWith(
            QStringLiteral("TrpTemplate.Load: Templates nested deeper than %1 levels: %2").arg(bound).arg(refused)))
            << e.Message().toStdString();
    }
    EXPECT_FALSE(deeper->DesignState() & dsLoadingTemplate);
}

// The main report's template-loaded event: each subreport's report that takes its content from
// its template, nested ones too, calls it on its main report (the sender, and the report) before
// its template loads, so the handler may still say where from. A definition read into the report
// keeps the handler; a report that takes another's content over takes it.
TEST_F(Templates, TheMainReportHearsEachSubreportsTemplateLoad) {
    const auto file = [&](const char* name) { return Dir.filePath(QLatin1String(name)); };
    WriteChildTemplate(file("inner.rtm"), QStringLiteral("inner"), QString());
    WriteChildTemplate(file("other.rtm"), QStringLiteral("other"), QString());
    WriteChildTemplate(file("outer.rtm"), QStringLiteral("outer"), file("inner.rtm"));
    const QString main = WriteMainNaming(file("outer.rtm"));
    auto loaded = Target(QString());
    QStringList heard;
    loaded->OnLoadTemplate = [&](TrpReport* sender, TrpCustomReport* report) {
        EXPECT_EQ(sender, loaded.get());
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->MainReport(), loaded.get());
        EXPECT_TRUE(SubreportLabels(*report).isEmpty()) << "its content is still to come";
        heard << QFileInfo(report->Template().FileName).fileName();
        // The inner one is sent elsewhere.
        if (heard.size() == 2) report->Template().FileName = file("other.rtm");
    };
    LoadReportDefinitionFile(*loaded, main, {&Rows.Pipeline});
    EXPECT_EQ(heard, (QStringList{"outer.rtm", "inner.rtm"}));
    EXPECT_EQ(SubreportLabels(*loaded), (QStringList{">outer", ">>other"}));
    // Loaded again through its own template: heard again.
    heard.clear();
    loaded->Template().FileName = main;
    loaded->Template().LoadFromFile();
    EXPECT_EQ(heard, (QStringList{"outer.rtm", "inner.rtm"}));
    // A report that takes the content over takes the handler.
    TrpReport taker(*Printers, &Other);
    taker.TakeOver(loaded.get());
    ASSERT_TRUE(taker.OnLoadTemplate);
}

// The record of a template in a pipeline is found by the handlers when they are set (the second
// one's answer winning while second handlers are notified), else by the pipeline's search; a
// load and a save go where it says.
TEST_F(Templates, TheLocateHandlersFindTheRecord) {
    const QByteArray binary = ReportDefinitionBytes(*Grouped());
    TrpJITPipeline templates(&Form);
    templates.DefineField(QStringLiteral("NAME"), dtString, 20);
    templates.DefineField(QStringLiteral("BODY"), dtBLOB, 0);
    templates.SetRecordCount(1);
    templates.OnGetFieldValue = [](const QString&, TrpVariant& value) {
        value = TrpVariant(QStringLiteral("Sample"));
    };
    templates.OnGetFieldAsPicture = [&](const QString&) { return binary; };
    enum Answer { Unset, Found, NotFound };
    struct Case {
        const char* name;
        Answer first, second;
        bool notifySecond;
        const char* record; // the name asked for
        bool found;
        const char* calls;
    } const cases[] = {
        {"no handler, known name", Unset, Unset, true, "Sample", true, ""},
        {"no handler, unknown name", Unset, Unset, true, "Other", false, ""},
        {"first says no", NotFound, Unset, true, "Sample", false, "1:Sample "},
        {"first says yes", Found, Unset, true, "Other", true, "1:Other "},
        {"second wins", NotFound, Found, true, "Sample", true, "1:Sample 2:Sample "},
        {"second wins no", Found, NotFound, true, "Sample", false, "1:Sample 2:Sample "},
        {"second alone", Unset, NotFound, true, "Sample", false, "2:Sample "},
        {"second not notified", Found, NotFound, false, "Other", true, "1:Other "},
        {"second not notified, alone", Unset, NotFound, false, "Other", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = Target(QString());
        TrpReportTemplate& t = target->Template();
        t.SaveTo = stDatabase;
        t.DatabaseSettings = {&templates, QString::fromLatin1(c.record), QStringLiteral("NAME"),
                              QStringLiteral("BODY")};
        t.NotifySecondHandlers = c.notifySecond;
        std::string calls;
        const auto handler = [&calls](const char* which, Answer answer) {
            return [&calls, which, answer](TrpTemplate&, const QString& name) {
                calls += std::string(which) + ":" + name.toStdString() + " ";
                return answer == Found;
            };
        };
        if (c.first != Unset) t.LocateRecordHandler = handler("1", c.first);
        if (c.second != Unset) t.SecondLocateRecordHandler = handler("2", c.second);
        EXPECT_EQ(t.LocateRecord(), c.found);
        EXPECT_EQ(calls, c.calls);
        calls.clear();
        if (c.found) {
            t.Load();
            EXPECT_EQ(target->GroupCount(), 1);
        } else {
            EXPECT_THROW(t.Load(), ETemplateLoadError);
            EXPECT_EQ(target->GroupCount(), 0);
        }
        EXPECT_EQ(calls, c.calls);
    }
}

// The template dialog's model: the names of a pipeline sorted, a name taken from the list, and
// closing allowed to open a name that is there, to save under a new one or, asked, over one
// that is there.
TEST(TemplateDialogModel, ListsAPipelinesNamesAndChecksTheChoice) {
    TTemplateList list({QStringLiteral("Invoice"), QStringLiteral("delivery"), QStringLiteral("Amp"), QStringLiteral("Zeta")});
    TrpTemplateDialogModel model;
    model.DataPipeline = &list.Pipeline;
    model.NameField = QStringLiteral("NAME");
    model.Activate();
    EXPECT_EQ(model.TemplateNames, QStringList({"Amp", "delivery", "Invoice", "Zeta"}));
    model.Select(1);
    EXPECT_EQ(model.TemplateName, QStringLiteral("delivery"));
    EXPECT_EQ(model.Caption(), QStringLiteral("Open Template"));
    EXPECT_EQ(model.OkText(), QStringLiteral("&Open"));

    QStringList told;
    int asked = 0;
    bool replace = false;
    model.ShowMessage = [&](const QString& message) { told << message; };
    model.ConfirmReplace = [&](const QString& question) {
        ++asked;
        EXPECT_EQ(question, QStringLiteral("Zeta already exists.\n\nDo you want to replace it?"));
        return replace;
    };
    struct Case {
        TrpTemplateDialogMode mode;
        const char* name;
        bool answer; // to the question whether to replace
        bool closes;
        int asked;
        const char* told;
    };
    const Case cases[] = {
        {tdmOpen, "", false, false, 0, ""},
        {tdmOpen, "invoice", false, true, 0, ""},
        {tdmOpen, "Missing", false, false, 0, "Record not found: Missing"},
        {tdmSave, "New one", false, true, 0, ""},
        {tdmSave, "Zeta", false, false, 1, ""},
        {tdmSave, "Zeta", true, true, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.mode == tdmSave ? " saved" : " opened"));
        model.Mode = c.mode;
        model.TemplateName = QString::fromUtf8(c.name);
        replace = c.answer;
        asked = 0;
        told.clear();
        EXPECT_EQ(model.CanClose(), c.closes);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(told.join(u'|'), QString::fromUtf8(c.told));
    }
    EXPECT_EQ(model.Caption(), QStringLiteral("Save Template Zeta As"));
    EXPECT_EQ(model.OkText(), QStringLiteral("&Save"));

    // No records: an empty list.
    TTemplateList none({});
    model.DataPipeline = &none.Pipeline;
    model.Activate();
    EXPECT_TRUE(model.TemplateNames.isEmpty());
}

} // namespace
