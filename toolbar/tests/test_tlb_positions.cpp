// The positions of a form's toolbars kept in the settings store and read back into a new
// form: floating and hidden toolbars, dock names in any case, unknown docks, other
// revisions, toolbars on the form, damaged values and unnamed windows and docks.

#include "SettingsStore.h"
#include "TlbPositions.h"
#include "TlbSampleForm.h"
#include "WidgetEnvironment.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// The fixture's helpers and the tests address the store through this one key, with one subkey for
// each toolbar. Deleting it therefore clears the sections of all toolbars at once, which the
// table-driven tests do before each case.
const QString Key = QStringLiteral("\\Software\\Veltrano\\Ondaschema\\ToolBar");

class TlbPositions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        FStore = std::make_unique<TSettingsStore>(FDir.filePath(QStringLiteral("settings.json")));
    }

    // Shows the form and waits until it is active before a test changes or loads positions. The
    // wait is checked with EXPECT because a gtest ASSERT returns without a value and cannot be
    // used in a function that returns the form.
    std::unique_ptr<TTlbSampleForm> ShownForm() {
        auto form = std::make_unique<TTlbSampleForm>();
        form->setGeometry(20, 20, 760, 500);
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return form;
    }
    // The true makes a missing key, so the cases can write again right after DeleteKey. Load opens
    // the same key read-only and dereferences the result, so a test has to store something before
    // it calls Load.
    TSettingsKey ToolbarKey() { return *FStore->OpenKey(Key, true); }
    TSettingsKey Section(const char* name) { return *ToolbarKey().OpenSubKey(QString::fromLatin1(name), true); }
    // Writes a stored position of a toolbar, as text values.
    void Store(const char* name, const std::vector<std::pair<const char*, QString>>& values) {
        TSettingsKey section = Section(name);
        // The values named here are written over what the section holds and the others stay. The
        // off-screen check relies on this: it stores just FloatLeft and FloatTop, and the Rev and
        // DockedTo of the earlier save still make the toolbar float.
        for (const auto& [value, text] : values)
            section.WriteText(QString::fromLatin1(value), text);
    }
    void Load(TTlbForm& form) { LoadDockablePositionsFromStore(form, *FStore->OpenKeyReadOnly(Key)); }

    // Declared before FStore, so it is destroyed after it: the store goes while the directory of
    // its file still exists.
    QTemporaryDir FDir;
    std::unique_ptr<TSettingsStore> FStore;
};

// Gives the place in the notation of the stored DockedTo value, so that the tests can compare the
// two: "+" when floating, the dock's object name when docked, and an empty string for a toolbar
// placed on the form itself.
QString DockOf(TTlbToolbar& bar) {
    if (bar.IsFloating()) return QStringLiteral("+");
    return bar.CurrentDock() ? bar.CurrentDock()->objectName() : QString();
}

} // namespace

TEST_F(TlbPositions, SavedAndLoadedIntoANewForm) {
    {
        std::unique_ptr<TTlbSampleForm> saved = ShownForm();
        TTlbToolbar* zoom = saved->Toolbar(QStringLiteral("ToolBarZoom"));
        zoom->SetFloatPos({200, 150});
        zoom->MakeFloatingParent(true);
        zoom->SetFloatingWidth(60);
        saved->Toolbar(QStringLiteral("ToolBarGrid"))->hide();
        // Row 1 and position 300 differ from what the form gives the toolbar by itself, and they
        // come back below as DockRow 1 and DockPos 300 in the second form.
        saved->Toolbar(QStringLiteral("ToolBarPrint"))->AdoptPlace(1, 300);
        TSettingsKey key = ToolbarKey();
        SaveDockablePositionsToStore(*saved, key);
        EXPECT_TRUE(HasStoredDockablePositions(*saved, key));

        // Integers as decimal texts, in the order of the table.
        const TSettingsKey section = Section("ToolBarZoom");
        EXPECT_EQ(section.ReadText(QStringLiteral("Rev")), QStringLiteral("2000"));
        EXPECT_EQ(section.ReadText(QStringLiteral("DockedTo")), QStringLiteral("+"));
        EXPECT_EQ(section.ReadText(QStringLiteral("LastDock")), QStringLiteral("TlbDockBottom"));
        EXPECT_EQ(section.ReadText(QStringLiteral("FloatLeft")), QStringLiteral("200"));
        EXPECT_EQ(section.ReadText(QStringLiteral("FloatTop")), QStringLiteral("150"));
        EXPECT_EQ(section.ReadText(QStringLiteral("FloatRightX")), QStringLiteral("60"));
        EXPECT_EQ(Section("ToolBarGrid").ReadText(QStringLiteral("Visible")), QStringLiteral("0"));
        EXPECT_EQ(ToolbarKey().SubKeyNames().size(), 8);
    }
    // The new store is constructed before the assignment destroys the old one, so the values must
    // be in the file by then. Without the flush the new store could read a file that lacks them.
    FStore->Flush();
    FStore = std::make_unique<TSettingsStore>(FDir.filePath(QStringLiteral("settings.json")));

    std::unique_ptr<TTlbSampleForm> loaded = ShownForm();
    Load(*loaded);
    QCoreApplication::processEvents();
    TTlbToolbar* zoom = loaded->Toolbar(QStringLiteral("ToolBarZoom"));
    ASSERT_TRUE(zoom->IsFloating());
    EXPECT_EQ(zoom->FloatFrame()->pos(), QPoint(200, 150));
    EXPECT_TRUE(zoom->FloatFrame()->isVisible());
    EXPECT_EQ(zoom->FloatingWidth(), 60);
    EXPECT_EQ(zoom->LastDock(), loaded->DockBottom);
    EXPECT_TRUE(loaded->Toolbar(QStringLiteral("ToolBarGrid"))->isHidden());
    TTlbToolbar* print = loaded->Toolbar(QStringLiteral("ToolBarPrint"));
    EXPECT_EQ(print->DockRow(), 1);
    EXPECT_EQ(print->DockPos(), 300);
    EXPECT_EQ(print->ArrangedRow, 1);
    for (const char* name : {"ToolBarFile", "ToolBarEdit", "ToolBarDraw", "ToolBarFont"})
        EXPECT_EQ(DockOf(*loaded->Toolbar(QString::fromLatin1(name))), QStringLiteral("TlbDockTop")) << name;

    // Stored far off the screen: kept on it.
    Store("ToolBarZoom", {{"FloatLeft", QStringLiteral("5000")}, {"FloatTop", QStringLiteral("4000")}});
    std::unique_ptr<TTlbSampleForm> offScreen = ShownForm();
    Load(*offScreen);
    TTlbToolbar* far = offScreen->Toolbar(QStringLiteral("ToolBarZoom"));
    ASSERT_TRUE(far->IsFloating());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(far->FloatFrame()->geometry())) << "kept on its screen";
}

TEST_F(TlbPositions, NamesRevisionsAndUnknownDocks) {
    struct Case {
        const char* Name;
        std::vector<std::pair<const char*, QString>> Values;
        QString Dock;
        bool Hidden;
    } cases[] = {
        {"a dock name in lower case is found",
         {{"Rev", "2000"}, {"DockedTo", "tlbdocktop"}, {"DockRow", "0"}, {"DockPos", "600"}},
         QStringLiteral("TlbDockTop"),
         false},
        {"an unknown dock keeps the toolbar but applies Visible",
         {{"Rev", "2000"}, {"Visible", "0"}, {"DockedTo", "TlbDockNowhere"}},
         QStringLiteral("TlbDockBottom"),
         true},
        {"another revision is ignored", {{"Rev", "1999"}, {"Visible", "0"}, {"DockedTo", "+"}}, QStringLiteral("TlbDockBottom"), false},
        {"no revision is ignored", {{"Visible", "0"}, {"DockedTo", "+"}}, QStringLiteral("TlbDockBottom"), false},
        {"an empty dock name leaves the place", {{"Rev", "2000"}, {"DockedTo", ""}}, QStringLiteral("TlbDockBottom"), false},
        {"floating", {{"Rev", "2000"}, {"DockedTo", "+"}, {"FloatLeft", "100"}, {"FloatTop", "100"}}, QStringLiteral("+"), false},
    };
    // Each case starts from a deleted key, so no value of the case before can leak into it. Just
    // the zoom toolbar has a section; the other toolbars load with nothing stored for them.
    for (const Case& k : cases) {
        FStore->DeleteKey(Key);
        Store("ToolBarZoom", k.Values);
        std::unique_ptr<TTlbSampleForm> form = ShownForm();
        Load(*form);
        TTlbToolbar& zoom = *form->Toolbar(QStringLiteral("ToolBarZoom"));
        EXPECT_EQ(DockOf(zoom), k.Dock) << k.Name;
        EXPECT_EQ(zoom.isHidden(), k.Hidden) << k.Name;
        // The expectation is read from the first value of the case, so a new case with a revision
        // must list Rev first. With Rev 1999, or with Visible "0" in front because there is no
        // Rev, the form counts as having no stored positions.
        EXPECT_EQ(HasStoredDockablePositions(*form, *FStore->OpenKeyReadOnly(Key)),
                  k.Values.front().second == QLatin1String("2000"))
            << k.Name;
    }
}

TEST_F(TlbPositions, DamagedValuesFallBackOrAreClamped) {
    // Text that is no integer, or one too large for 32 bits, gives the default, while a readable
    // number is brought into range. So "99999" becomes row 1000, but "99999999999999" becomes row
    // 0, and "-999999999" becomes position -100000.
    struct Case {
        const char* Name;
        std::vector<std::pair<const char*, QString>> Values;
        int Row;
        int Position;
        int FloatingWidth;
    } cases[] = {
        {"not numbers: the defaults", {{"DockRow", "abc"}, {"DockPos", ""}, {"FloatRightX", "1e3"}}, 0, 0, 0},
        {"out of range: clamped",
         {{"DockRow", "99999"}, {"DockPos", "-999999999"}, {"FloatRightX", "-5"}},
         1000,
         -100000,
         0},
        {"beyond 32 bits: the default", {{"DockRow", "99999999999999"}, {"DockPos", "12"}}, 0, 12, 0},
        {"with spaces", {{"DockRow", " 1 "}, {"DockPos", "+40"}, {"FloatRightX", "80"}}, 1, 40, 80},
    };
    for (const Case& k : cases) {
        FStore->DeleteKey(Key);
        // A valid revision and a known dock go first, since without them the loader would pass
        // over the damaged values and the test would prove nothing.
        std::vector<std::pair<const char*, QString>> values{{"Rev", "2000"}, {"DockedTo", "TlbDockBottom"}};
        values.insert(values.end(), k.Values.begin(), k.Values.end());
        Store("ToolBarZoom", values);
        std::unique_ptr<TTlbSampleForm> form = ShownForm();
        Load(*form);
        const TTlbToolbar& zoom = *form->Toolbar(QStringLiteral("ToolBarZoom"));
        EXPECT_EQ(zoom.DockRow(), k.Row) << k.Name;
        EXPECT_EQ(zoom.DockPos(), k.Position) << k.Name;
        EXPECT_EQ(zoom.FloatingWidth(), k.FloatingWidth) << k.Name;
    }
    // Integers stored as integer values are read as well.
    FStore->DeleteKey(Key);
    TSettingsKey section = Section("ToolBarZoom");
    section.WriteInteger(QStringLiteral("Rev"), 2000);
    section.WriteText(QStringLiteral("DockedTo"), QStringLiteral("TlbDockBottom"));
    section.WriteInteger(QStringLiteral("DockRow"), 1);
    std::unique_ptr<TTlbSampleForm> form = ShownForm();
    Load(*form);
    EXPECT_EQ(form->Toolbar(QStringLiteral("ToolBarZoom"))->DockRow(), 1);
}

TEST_F(TlbPositions, WhatIsNotWritten) {
    std::unique_ptr<TTlbSampleForm> form = ShownForm();
    // A toolbar placed on the form is not written; the save does not fail.
    form->Toolbar(QStringLiteral("ToolBarGrid"))->SetCurrentDock(nullptr);
    // In a dock that does not allow dragging: no dock name.
    form->DockLeft->SetAllowDrag(false);
    form->Toolbar(QStringLiteral("ToolBarPrint"))->SetCurrentDock(form->DockLeft);
    TSettingsKey key = ToolbarKey();
    SaveDockablePositionsToStore(*form, key);
    // Opened with false so that the lookup does not make the key it looks for; Section() would
    // create it and hide the result.
    EXPECT_FALSE(key.OpenSubKey(QStringLiteral("ToolBarGrid"), false));
    EXPECT_EQ(Section("ToolBarPrint").ReadText(QStringLiteral("DockedTo")), QString());

    // Unnamed windows and docks cannot be stored.
    auto* unnamed = new TTlbToolbar(form.get(), QString());
    // Docked because a toolbar placed on the form is passed over by the save, as the grid toolbar
    // above shows, and its missing name would then not matter.
    unnamed->SetCurrentDock(form->DockTop);
    try {
        SaveDockablePositionsToStore(*form, key);
        ADD_FAILURE() << "an unnamed toolbar was saved";
    } catch (const ETlbError& error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Cannot save dockable window's position because Name property is not set"));
    }
    // With a name the toolbar gets past the first check, so the next save fails at the dock it is
    // in, which has an empty name.
    unnamed->setObjectName(QStringLiteral("ToolBarUnnamed"));
    auto* dock = new TTlbDock(form.get(), TTlbDockPosition::dpRight, QString());
    unnamed->SetCurrentDock(dock);
    try {
        SaveDockablePositionsToStore(*form, key);
        ADD_FAILURE() << "a toolbar in an unnamed dock was saved";
    } catch (const ETlbError& error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Cannot save dockable window's position because DockedTo's Name property not set"));
    }
}
