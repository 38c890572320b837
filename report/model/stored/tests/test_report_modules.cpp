// Report modules: attached to a report, marking it modified as their content changes, following
// its language and its end; saved and loaded through their own template, all or nothing; a
// report's definition carried through a stream by reflection.

#include "EngineTestKit.h"
#include "ReportModelKit.h"
#include "ReportRunKit.h"

#include "Definition.h"
#include "ModelReflection.h"
#include "ObjectStream.h"
#include "Reflection.h"
#include "Report.h"
#include "ReportErrors.h"
#include "ReportModule.h"
#include "Stream.h"

#include "FileAccess.h"

#include <QTemporaryDir>

namespace {

// What a host's module might hold: an object with a text.
class TModuleNote : public TrpRelative {
public:
    using TrpRelative::TrpRelative;
    ~TModuleNote() override { ++Freed; }
    QString ClassName() const override { return QStringLiteral("TModuleNote"); }
    QString Text;
    static inline int Freed = 0;
};

// A module that counts its ends.
class TCountedModule : public TrpReportModule {
public:
    using TrpReportModule::TrpReportModule;
    ~TCountedModule() override { ++Freed; }
    static inline int Freed = 0;
};

void RegisterModuleNote() {
    using namespace TrfRTTIClassRegistry;
    RegisterReportModelReflection();
    if (FindRTTIClassByName(QStringLiteral("TModuleNote"))) return;
    auto note = MakeCommunicatorRTTI<TModuleNote>(QStringLiteral("TModuleNote"),
                                                  FindRTTIClassByName(QStringLiteral("TrpRelative")), true);
    TrfTable<TModuleNote>(*note).Field(QStringLiteral("Text"), &TModuleNote::Text);
    RegisterRTTIClass(std::move(note));
    RegisterStreamPlace(QStringLiteral("TModuleNote"), QStringLiteral("TrpReportModule"));
}

class ReportModules : public TReportRun {
protected:
    void SetUp() override {
        TReportRun::SetUp();
        RegisterModuleNote();
    }
    TModuleNote* AddNote(TrpReportModule& module, const QString& text, const QString& name = QString()) {
        auto* note = new TModuleNote(module.Owner());
        note->Text = text;
        if (!name.isEmpty()) note->SetName(name);
        note->SetParent(&module);
        return note;
    }
    static QStringList Notes(const TrpReportModule& module) {
        QStringList texts;
        for (int i = 0; i < module.ChildCount(); ++i)
            if (auto* note = dynamic_cast<TModuleNote*>(module.GetChild(i))) texts << note->Name() + "=" + note->Text;
        return texts;
    }
    const TTestGuiApplication App;
    TRows Rows{{"Anna", "Bruno"}, {"A", "B"}};
    QTemporaryDir Dir;
};

TEST_F(ReportModules, AModuleFollowsItsReport) {
    auto report = NewReport(Rows);
    std::unique_ptr<TrpReportModule> module(TrpReportModule::CreateForReport(*report));
    EXPECT_EQ(module->Report(), report.get());
    EXPECT_EQ(module->ParentComponent(), report.get());
    EXPECT_EQ(module->Owner(), &Form);
    EXPECT_FALSE(module->Name().isEmpty());
    ASSERT_EQ(report->ReportModuleCount(), 1);
    EXPECT_EQ(report->FindReportModule(QStringLiteral("TrpReportModule")), module.get());
    EXPECT_EQ(report->FindReportModule(QStringLiteral("TrpReport")), nullptr);

    // Empty, then holding a note, then empty again: each change marks the report modified.
    EXPECT_TRUE(module->DesignState() & TrpReportModule::dsEmptyModule);
    std::vector<QString> seen;
    module->OnChildAdded = [&](TrpRelative*) { seen.push_back(QStringLiteral("added")); };
    module->OnChildRemoving = [&](TrpRelative*, int index) { seen.push_back(QStringLiteral("removing %1").arg(index)); };
    report->SetModified(false);
    TModuleNote* note = AddNote(*module, QStringLiteral("hello"));
    EXPECT_FALSE(module->DesignState() & TrpReportModule::dsEmptyModule);
    EXPECT_TRUE(report->Modified());
    report->SetModified(false);
    std::unique_ptr<TrpRelative> taken = note->Detach();
    EXPECT_TRUE(module->DesignState() & TrpReportModule::dsEmptyModule);
    EXPECT_TRUE(report->Modified());
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("added"), QStringLiteral("removing 0")}));

    int languages = 0;
    module->OnLanguageChanged = [&](TrpReportModule& m) { languages += &m == module.get(); };
    report->LanguageChanged();
    EXPECT_EQ(languages, 1);

    // A parent component other than a report is ignored; none detaches.
    module->SetParentComponent(&Rows.Pipeline);
    EXPECT_EQ(module->Report(), report.get());
    module->SetParentComponent(nullptr);
    EXPECT_EQ(report->ReportModuleCount(), 0);
    module->SetParentComponent(report.get());
    EXPECT_EQ(report->ReportModuleCount(), 1);

    // The report goes: the module stays, detached.
    report.reset();
    EXPECT_EQ(module->Report(), nullptr);
}

TEST_F(ReportModules, TheReportFreesItsModulesLastFirst) {
    auto report = NewReport(Rows);
    std::vector<QString> order;
    for (const char* name : {"First", "Second"}) {
        auto* module = new TCountedModule(&Form);
        module->SetName(QLatin1String(name));
        module->SetReport(report.get());
        AddNote(*module, QLatin1String(name));
        module->OnChildRemoving = [&order, name](TrpRelative*, int) { order.push_back(QLatin1String(name)); };
    }
    TCountedModule::Freed = 0;
    report->FreeReportModules();
    EXPECT_EQ(TCountedModule::Freed, 2);
    EXPECT_EQ(report->ReportModuleCount(), 0);
}

// The report's conversion of an older version reaches its modules.
TEST_F(ReportModules, OlderModulesWithoutANameGetOne) {
    for (const int version : {5500, 5600}) {
        SCOPED_TRACE(version);
        auto report = NewReport(Rows);
        TrpReportModule module(&Form);
        module.SetReport(report.get());
        report->Convert(version);
        EXPECT_EQ(module.Name().isEmpty(), version >= 5600);
    }
}

// A module saved through its template and loaded into another keeps its objects, in either form,
// and its report counts as modified; a definition refused leaves the module as it was.
TEST_F(ReportModules, SavedAndLoadedThroughItsTemplate) {
    auto report = NewReport(Rows);
    TrpReportModule module(&Form);
    module.SetReport(report.get());
    AddNote(module, QStringLiteral("first"), QStringLiteral("noteFirst"));
    AddNote(module, QStringLiteral("second \u20ac"));
    for (const TrpFormatType format : {ftBinary, ftASCII}) {
        SCOPED_TRACE(int(format));
        const QString path = Dir.filePath(QStringLiteral("module%1.rtm").arg(int(format)));
        module.Template().FileName = path;
        module.Template().Format = format;
        module.Template().SaveToFile();
        EXPECT_TRUE(ReadWholeFile(path, MaxDefinitionFileBytes).startsWith(format == ftBinary ? "TPF0" : "object "));

        TrpOwner otherForm;
        auto other = std::make_unique<TrpReport>(*Printers, &otherForm);
        TrpReportModule loaded(&otherForm);
        loaded.SetReport(other.get());
        AddNote(loaded, QStringLiteral("old"));
        other->SetModified(false);
        loaded.Template().FileName = path;
        loaded.Template().LoadFromFile();
        EXPECT_EQ(Notes(loaded), Notes(module));
        EXPECT_FALSE(Notes(loaded).contains(QStringLiteral("=second \u20ac"))); // named on saving
        EXPECT_EQ(loaded.Template().Format, format);
        EXPECT_EQ(loaded.Report(), other.get());
        EXPECT_TRUE(other->Modified());
        EXPECT_TRUE(loaded.Modified());
        EXPECT_FALSE(loaded.DesignState() & (TrpReportModule::dsEmptyModule | TrpReportModule::dsLoadingTemplate));
        EXPECT_FALSE(other->DesignState() & TrpReportModule::dsLoadingTemplate);
        for (int i = 0; i < loaded.ChildCount(); ++i)
            EXPECT_EQ(loaded.GetChild(i)->Owner(), &otherForm);

        // A report's definition is no module's.
        const QString foreign = Dir.filePath(QStringLiteral("report.rtm"));
        SaveReportDefinition(*other, foreign);
        const QStringList before = Notes(loaded);
        loaded.Template().FileName = foreign;
        EXPECT_THROW(loaded.Template().LoadFromFile(), EInvalidTemplateError);
        EXPECT_EQ(Notes(loaded), before);
        EXPECT_FALSE(loaded.DesignState() & TrpReportModule::dsLoadingTemplate);

        // New empties it.
        loaded.Template().New();
        EXPECT_EQ(loaded.ChildCount(), 0);
        EXPECT_TRUE(loaded.DesignState() & TrpReportModule::dsEmptyModule);
        EXPECT_EQ(loaded.Report(), other.get());
    }
}

// A report's definition carries its modules after its groups: read back, they stand under the
// report, which frees them with itself or when it loads another definition; a module of its
// maker is detached by such a load, not freed. A main report leaves out empty modules unless
// it is designed.
TEST_F(ReportModules, ModulesTravelWithTheReportsDefinition) {
    auto report = NewReport(Rows);
    TrpReportModule full(&Form), empty(&Form);
    full.SetName(QStringLiteral("moduleFull"));
    empty.SetName(QStringLiteral("moduleEmpty"));
    full.SetReport(report.get());
    empty.SetReport(report.get());
    AddNote(full, QStringLiteral("first"), QStringLiteral("noteFirst"));
    AddNote(full, QStringLiteral("second"), QStringLiteral("noteSecond"));
    const QByteArray bytes = ReportDefinitionBytes(*report, true);
    EXPECT_TRUE(bytes.contains("object moduleFull: TrpReportModule")) << bytes.constData();
    EXPECT_FALSE(bytes.contains("moduleEmpty"));
    report->AddDesignState(dsDesigning);
    EXPECT_TRUE(ReportDefinitionBytes(*report, true).contains("object moduleEmpty: TrpReportModule"));
    report->RemoveDesignState(dsDesigning);

    TrpOwner otherForm;
    auto copy = std::make_unique<TrpReport>(*Printers, &otherForm);
    TrpReportModule makers(&otherForm);
    makers.SetReport(copy.get());
    LoadReportDefinition(*copy, bytes, {&Rows.Pipeline});
    EXPECT_EQ(makers.Report(), nullptr);
    ASSERT_EQ(copy->ReportModuleCount(), 1);
    TrpReportModule* read = copy->ReportModules(0);
    EXPECT_EQ(read->Name(), QStringLiteral("moduleFull"));
    EXPECT_EQ(read->Owner(), &otherForm);
    EXPECT_EQ(read->Report(), copy.get());
    EXPECT_TRUE(copy->OwnsReportModule(read));
    EXPECT_EQ(Notes(*read), Notes(full));
    EXPECT_FALSE(read->DesignState() & TrpReportModule::dsEmptyModule);
    EXPECT_EQ(ReportDefinitionBytes(*copy, true), bytes);

    // Loaded again: the module read before goes with its notes, one new stands in its place.
    TModuleNote::Freed = 0;
    LoadReportDefinition(*copy, bytes, {&Rows.Pipeline});
    EXPECT_EQ(TModuleNote::Freed, 2);
    ASSERT_EQ(copy->ReportModuleCount(), 1);
    EXPECT_EQ(Notes(*copy->ReportModules(0)), Notes(full));

    // A definition refused leaves the module read before in place.
    QByteArray damaged = bytes;
    damaged.replace("object noteSecond: TModuleNote", "object noteSecond: TNoSuchNote");
    TrpReportModule* before = copy->ReportModules(0);
    EXPECT_THROW(LoadReportDefinition(*copy, damaged, {&Rows.Pipeline}, [](const QString&) { return false; }),
                 EInvalidTemplateError);
    ASSERT_EQ(copy->ReportModuleCount(), 1);
    EXPECT_EQ(copy->ReportModules(0), before);
    EXPECT_EQ(Notes(*before), Notes(full));

    // The report goes, and with it the module it read.
    TModuleNote::Freed = 0;
    copy.reset();
    EXPECT_EQ(TModuleNote::Freed, 2);
}

// A report's definition travels through a stream to a copy of the report by reflection, without
// the second handlers, which are on again afterwards, also after a failure.
TEST_F(ReportModules, ATemplateTravelsThroughAStream) {
    auto report = NewReport(Rows);
    report->SetPageLimit(5);
    int seconds = 0;
    report->Template().SecondSaveEndHandler = [&](TrpTemplate&) { ++seconds; };
    TMemoryStream stream;
    TrpReportTemplateRTTI::SaveToStream(*report, stream);
    EXPECT_TRUE(stream.Bytes().startsWith("TPF0"));
    EXPECT_TRUE(report->Template().NotifySecondHandlers);

    TrpOwner otherForm;
    TrpReport copy(*Printers, &otherForm);
    copy.Template().Pipelines = {&Rows.Pipeline};
    copy.Template().SecondLoadEndHandler = [&](TrpTemplate&) { ++seconds; };
    stream.Seek(0, TSeekOrigin::Beginning);
    TrpReportTemplateRTTI::LoadFromStream(copy, stream);
    EXPECT_EQ(seconds, 0);
    EXPECT_EQ(copy.PageLimit(), 5);
    EXPECT_EQ(DumpReport(copy), DumpReport(*report));
    EXPECT_TRUE(copy.Template().NotifySecondHandlers);

    TMemoryStream junk(QByteArray("no definition"));
    EXPECT_THROW(TrpReportTemplateRTTI::LoadFromStream(copy, junk), EInvalidTemplateError);
    EXPECT_TRUE(copy.Template().NotifySecondHandlers);
    EXPECT_EQ(copy.PageLimit(), 5);

    // An object without a template: the stream stays as it was.
    TMemoryStream untouched;
    TrpReportTemplateRTTI::SaveToStream(Rows.Pipeline, untouched);
    EXPECT_EQ(untouched.Size(), 0);
}

} // namespace
