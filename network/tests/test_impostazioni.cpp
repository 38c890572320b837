/*
 * Checks how the general settings start, how they are written to and read from the settings store,
 * and how the active limits steer the checks on channels. The usual path is to fill one settings
 * object, save it, often damage a value in the store, load it into a second object and look at
 * what came through. This shows where reading stops and where it goes on. A fixture points the
 * default store at a temporary directory, and afterwards puts back the environment and format
 * settings and clears the global settings pointer.
 */
#include "Canali.h"
#include "DateTime.h"
#include "Formatting.h"
#include "Impostazioni.h"
#include "ListaCanali.h"
#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString Key = QStringLiteral("\\Software\\Veltrano\\Ondaschema");

QString Sub(const char* name) {
    return Key + QLatin1Char('\\') + QLatin1String(name);
}

// Every stored value set away from its default.
void SetEveryStoredValue(TImpostazioniGenerali& s) {
    // DefaultFiberCable is left unset, and the round trip test relies on that: it expects names
    // for the other two cables only. A new stored field belongs here and in
    // ExpectStoredValuesEqual, or its loss goes unnoticed.
    s.Imprise = QStringLiteral("Impianti Rossi");
    s.Address = QStringLiteral("Via Roma 1");
    s.VATCode = QStringLiteral("IT01234567890");
    s.Contact1 = QStringLiteral("tel 1");
    s.Contact2 = QStringLiteral("tel 2");
    s.Contact3 = QStringLiteral("mail");
    s.Contact4 = QStringLiteral("web");
    s.PathLogo = QStringLiteral("/home/u/logo.png");
    s.ConfirmDelete = false;
    s.AutomaticaLength = false;
    s.InsertLabelDevice = false;
    s.InsertLabelCable = false;
    s.BeepOnConnect = false;
    s.PrintDirectDraw = false;
    s.PrintPreviewZoom = 75;
    s.PrintPreviewStatus = 2;
    s.FontLabelDispositivi = TFontSpec{QStringLiteral("Arial"), 0, 255, 10, 0};
    s.FontLabelCable = TFontSpec{QStringLiteral("Verdana"), 238, 16711680, 12, 0};
    s.HttpUsaProxy = true;
    s.HttpProxy = QStringLiteral("proxy.local");
    s.HttpProxyPort = 3128;
    s.HttpProxyUser = QStringLiteral("user");
    s.HttpProxyPass = QStringLiteral("secret");
    s.HttpTimeout = 30000;
    s.AutoUpdate = 4;
    // Midnight, because the store keeps the date without a time. The date also lies far beyond the
    // two months that period 4 stands for, so a load that wrongly reschedules it is noticed.
    s.AutoUpdateNext = QDateTime(QDate(2031, 5, 17), QTime(0, 0));
    s.AutoUpdateEnabled = false;
    s.DefaultCoaxialCable = {QStringLiteral("CX100"),
                             QStringLiteral("{C3A79CD0-38BD-4CFD-9A26-A2D143D0E3A4}")};
    s.DefaultGraphicCable = {QStringLiteral("GR1"), QStringLiteral("{99D3A052-C0A9-4C3F-A278-E68E7659EA39}")};
    for (const char* path : {"/p/a.qmx", "/p/b.qmx", "/p/c.qmx"})
        s.AppendRecentFile(QString::fromLatin1(path));
    s.CustomLimits().LevelMin[TNormativa::PAL] = 57.5;
    s.CustomLimits().CTBMin[TNormativa::QPSK] = TNormativa::NoRequirement;
    s.CustomLimits().Diff[TNormativa::QAM] = 0.1;
    s.OnlyOutlet = true;
    s.ColorateQuality = true;
    s.SelectLimits(TLimitsChoice::Custom);
}

// Compares field by field, so a failure names the field. The default cables are not among them;
// the round trip test reads those through LoadDefaultCableRefs. GridStep is left out as well,
// since it is not stored.
void ExpectStoredValuesEqual(const TImpostazioniGenerali& a, const TImpostazioniGenerali& b) {
    EXPECT_EQ(a.Imprise, b.Imprise);
    EXPECT_EQ(a.Address, b.Address);
    EXPECT_EQ(a.VATCode, b.VATCode);
    EXPECT_EQ(a.Contact1, b.Contact1);
    EXPECT_EQ(a.Contact2, b.Contact2);
    EXPECT_EQ(a.Contact3, b.Contact3);
    EXPECT_EQ(a.Contact4, b.Contact4);
    EXPECT_EQ(a.PathLogo, b.PathLogo);
    EXPECT_EQ(a.ConfirmDelete, b.ConfirmDelete);
    EXPECT_EQ(a.AutomaticaLength, b.AutomaticaLength);
    EXPECT_EQ(a.InsertLabelDevice, b.InsertLabelDevice);
    EXPECT_EQ(a.InsertLabelCable, b.InsertLabelCable);
    EXPECT_EQ(a.BeepOnConnect, b.BeepOnConnect);
    EXPECT_EQ(a.PrintDirectDraw, b.PrintDirectDraw);
    EXPECT_EQ(a.PrintPreviewZoom, b.PrintPreviewZoom);
    EXPECT_EQ(a.PrintPreviewStatus, b.PrintPreviewStatus);
    EXPECT_EQ(a.FontLabelDispositivi, b.FontLabelDispositivi);
    EXPECT_EQ(a.FontLabelCable, b.FontLabelCable);
    EXPECT_EQ(a.HttpUsaProxy, b.HttpUsaProxy);
    EXPECT_EQ(a.HttpProxy, b.HttpProxy);
    EXPECT_EQ(a.HttpProxyPort, b.HttpProxyPort);
    EXPECT_EQ(a.HttpProxyUser, b.HttpProxyUser);
    EXPECT_EQ(a.HttpProxyPass, b.HttpProxyPass);
    EXPECT_EQ(a.HttpTimeout, b.HttpTimeout);
    EXPECT_EQ(a.AutoUpdate, b.AutoUpdate);
    EXPECT_EQ(a.AutoUpdateNext, b.AutoUpdateNext);
    EXPECT_EQ(a.AutoUpdateEnabled, b.AutoUpdateEnabled);
    EXPECT_EQ(a.RecentFiles(), b.RecentFiles());
    EXPECT_EQ(a.CustomLimits(), b.CustomLimits());
    EXPECT_EQ(a.OnlyOutlet, b.OnlyOutlet);
    EXPECT_EQ(a.ColorateQuality, b.ColorateQuality);
    EXPECT_EQ(a.CurrentLimitsChoice(), b.CurrentLimitsChoice());
}

class ImpostazioniTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        // Whether the variable was set is kept apart from its value, so that TearDown can remove
        // it again and does not leave an empty one behind.
        FHadConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        FSavedConfigHome = qgetenv("XDG_CONFIG_HOME");
        // From here on the default store path falls into the temporary directory. This has to
        // happen before a test asks for StoreFile or opens a store, or the user's own settings
        // would be read and written.
        qputenv("XDG_CONFIG_HOME", FDir.path().toLocal8Bit());
        FSavedFormat = CurrentFormatSettings();
    }
    void TearDown() override {
        if (FHadConfigHome)
            qputenv("XDG_CONFIG_HOME", FSavedConfigHome);
        else
            qunsetenv("XDG_CONFIG_HOME");
        SetCurrentFormatSettings(FSavedFormat);
        // A test may have pointed the global at a settings object on its stack, which no longer
        // exists here. With a null pointer the channel checks fall back to the recommended values.
        Impostazioni = nullptr;
    }
    QString StoreFile() const { return TSettingsStore::DefaultFilePath(); }

    QTemporaryDir FDir;
    TListValuta FCurrencies;

private:
    bool FHadConfigHome = false;
    QByteArray FSavedConfigHome;
    TFormatSettings FSavedFormat;
};

} // namespace

TEST_F(ImpostazioniTest, Defaults) {
    // Only the constructor runs, without LoadSettings. These are also the values that an
    // interrupted load leaves in place, so the tests on damaged stores count on them.
    const TImpostazioniGenerali s(FCurrencies);
    EXPECT_EQ(s.KeyPath, Key);
    EXPECT_TRUE(s.Imprise.isEmpty() && s.PathLogo.isEmpty());
    EXPECT_TRUE(s.ConfirmDelete && s.AutomaticaLength && s.InsertLabelDevice && s.InsertLabelCable &&
                s.BeepOnConnect && s.PrintDirectDraw);
    EXPECT_EQ(s.PrintPreviewZoom, 100);
    EXPECT_EQ(s.PrintPreviewStatus, 0);
    EXPECT_EQ(s.CalcoloFrameHeight, 180);
    const TFontSpec label{QStringLiteral("Courier new"), 1, 0, 8, 0};
    EXPECT_EQ(s.FontLabelDispositivi, label);
    EXPECT_EQ(s.FontLabelCable, label);
    EXPECT_EQ(s.FontTestPoint, (TFontSpec{QStringLiteral("Courier new"), 1, 0, 6, 0}));
    EXPECT_EQ(s.FontTestPointDimmed, (TFontSpec{QStringLiteral("Courier new"), 1, 12632256, 6, 0}));
    EXPECT_EQ(s.FontDeviceNumber, (TFontSpec{QStringLiteral("Courier new"), 1, 16711680, 6, 0}));
    EXPECT_EQ(s.FontPointNumber, (TFontSpec{QStringLiteral("Courier new"), 1, 16711680, 2, 0}));
    EXPECT_FALSE(s.HttpUsaProxy);
    EXPECT_EQ(s.HttpProxyPort, 0);
    EXPECT_EQ(s.HttpTimeout, 60000);
    EXPECT_EQ(s.AutoUpdate, 2);
    EXPECT_TRUE(s.AutoUpdateEnabled);
    EXPECT_LE(std::abs(s.AutoUpdateNext.secsTo(QDateTime::currentDateTime())), 60); // due at a first start
    EXPECT_FALSE(s.DefaultCoaxialCable.IsSet() || s.DefaultFiberCable.IsSet() ||
                 s.DefaultGraphicCable.IsSet());
    EXPECT_TRUE(s.RecentFiles().isEmpty());
    EXPECT_EQ(s.GridStep, 50);
    EXPECT_EQ(s.PenWidthShown, 2);
    EXPECT_EQ(s.PenWidthNotShown, 2);
    EXPECT_EQ(s.PenWidthResults, 0);
    EXPECT_TRUE(s.UndoEnabled);
    EXPECT_FALSE(s.UndoUnlimited);
    EXPECT_EQ(s.UndoLevels, 1);
    EXPECT_FALSE(s.ConnectorCalculation);
    EXPECT_EQ(s.Financial, TFinancialDefaults{});
    ASSERT_NE(s.DefaultCurrency, nullptr);
    EXPECT_EQ(s.DefaultCurrency->Code, FCurrencies.Item(0)->Code);
    EXPECT_EQ(s.ConversionFactor, 1.0);
    EXPECT_TRUE(s.UseDefaultCurrency);
    EXPECT_EQ(s.DefaultSatModulation, 7);
    EXPECT_EQ(s.DefaultSatModulationText, QStringLiteral("QPSK"));
    EXPECT_EQ(s.DefaultTerrModulation, 1);
    EXPECT_EQ(s.DefaultTerrModulationText, QStringLiteral("PAL"));
    EXPECT_TRUE(s.UpdatePage.endsWith(QStringLiteral("/vidadovevo/update.html")));
    EXPECT_FALSE(s.OnlyOutlet || s.ColorateQuality);
    EXPECT_EQ(s.CurrentLimitsChoice(), TLimitsChoice::Recommended);
    // The addresses are compared, not the values: the current limits are the recommended set
    // itself. The custom set holds the same values at first but is an object of its own, so
    // editing it leaves the preset alone.
    EXPECT_EQ(&s.CurrentLimits(), &s.RecommendedLimits());
    EXPECT_EQ(s.StandardLimits(), *CreateEn50083Preset());
    EXPECT_EQ(s.RecommendedLimits(), *CreateRecommendedPreset());
    EXPECT_EQ(s.CustomLimits(), s.RecommendedLimits());
    EXPECT_NE(&s.CustomLimits(), &s.RecommendedLimits());
}

TEST_F(ImpostazioniTest, FirstStartWritesOnlyWhenSaved) {
    TImpostazioniGenerali s(FCurrencies);
    s.LoadSettings();
    EXPECT_FALSE(QFile::exists(StoreFile())) << "loading must not write the store";
    s.SaveSettings();
    ASSERT_TRUE(QFile::exists(StoreFile()));
    const QFile::Permissions p = QFile::permissions(StoreFile());
    EXPECT_TRUE(p & QFile::ReadOwner);
    EXPECT_FALSE(p & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther))
        << "the file holds the proxy password";

    const TSettingsStore store(StoreFile());
    // Saving creates the subkeys even when there is nothing to put in them: DefaultCable exists
    // but holds no value as long as no cable is set.
    for (const char* name :
         {"DefaultCable", "UserData", "General", "RecentFile", "Fonts", "Http", "CustomRange"})
        EXPECT_TRUE(store.KeyExists(Sub(name))) << name;
    const auto recent = store.OpenKeyReadOnly(Sub("RecentFile"));
    ASSERT_TRUE(recent);
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(recent->ReadText(QStringLiteral("File%1").arg(n)), QString()) << n;
    EXPECT_TRUE(store.OpenKeyReadOnly(Sub("DefaultCable"))->ValueNames().isEmpty());
    // The counts pin the number of stored values, for General six flags plus the zoom and status
    // of the preview. Adding or dropping a stored value has to change the count here too.
    EXPECT_EQ(store.OpenKeyReadOnly(Sub("General"))->ValueNames().size(), 8);
    EXPECT_EQ(store.OpenKeyReadOnly(Sub("Http"))->ValueNames().size(), 9);
    EXPECT_EQ(store.OpenKeyReadOnly(Sub("Fonts"))->ValueNames().size(), 8);
    EXPECT_EQ(store.OpenKeyReadOnly(Sub("UserData"))->ValueNames().size(), 8);
}

TEST_F(ImpostazioniTest, EveryValueRoundTripsThroughTheStoreFile) {
    // With a decimal comma the stored number text follows the user's settings, 57.5 becoming 57,5,
    // while the date keeps the form 2031-05-17.
    TFormatSettings comma = CurrentFormatSettings();
    comma.DecimalSeparator = QLatin1Char(',');
    comma.ThousandSeparator = QLatin1Char('.');
    SetCurrentFormatSettings(comma);

    TImpostazioniGenerali saved(FCurrencies);
    SetEveryStoredValue(saved);
    saved.GridStep = 25; // kept in memory only
    saved.SaveSettings();

    TImpostazioniGenerali loaded(FCurrencies);
    // Set away from their defaults first, so the checks below show that LoadSettings resets the
    // currency and does not just leave it alone.
    loaded.UseDefaultCurrency = false;
    loaded.DefaultCurrency = FCurrencies.Item(2)->Clone();
    loaded.LoadSettings();
    ExpectStoredValuesEqual(saved, loaded);
    EXPECT_EQ(&loaded.CurrentLimits(), &loaded.CustomLimits());
    EXPECT_EQ(loaded.GridStep, 50);
    EXPECT_TRUE(loaded.UseDefaultCurrency);
    EXPECT_EQ(loaded.DefaultCurrency->Code, FCurrencies.Item(0)->Code);

    const TSettingsStore store(StoreFile());
    EXPECT_EQ(store.OpenKeyReadOnly(Sub("Http"))->ReadText(QStringLiteral("AutoUpdateNext")),
              QStringLiteral("2031-05-17"));
    EXPECT_EQ(store.OpenKeyReadOnly(Sub("CustomRange"))->ReadText(QStringLiteral("LevelMinPAL")),
              QStringLiteral("57,5"));
    EXPECT_EQ(store.OpenKeyReadOnly(Sub("Fonts"))->ReadInteger(QStringLiteral("FontLabelCableCharset")), 238);
    const auto cables = store.OpenKeyReadOnly(Sub("DefaultCable"));
    EXPECT_EQ(cables->ValueNames(),
              (QStringList{QStringLiteral("CoassialCode"), QStringLiteral("CoassialLibrary"),
                           QStringLiteral("GraficCode"), QStringLiteral("GraficLibrary")}));

    TImpostazioniGenerali cablesRead(FCurrencies);
    EXPECT_TRUE(cablesRead.LoadDefaultCableRefs(store));
    EXPECT_EQ(cablesRead.DefaultCoaxialCable, saved.DefaultCoaxialCable);
    EXPECT_FALSE(cablesRead.DefaultFiberCable.IsSet());
    EXPECT_EQ(cablesRead.DefaultGraphicCable, saved.DefaultGraphicCable);
    EXPECT_FALSE(cablesRead.LoadDefaultCableRefs(TSettingsStore(FDir.filePath(QStringLiteral("none.json")))));
}

TEST_F(ImpostazioniTest, SavingKeepsTheStoresOtherKeys) {
    {
        // The inner scope ends this store before the settings are saved, and Flush has put its
        // value on disk by then. The save has to carry along keys it does not own; writing the
        // file from scratch would lose Count.
        TSettingsStore store;
        store.OpenKey(Sub("ToolBar"), true)->WriteInteger(QStringLiteral("Count"), 7);
        store.Flush();
    }
    TImpostazioniGenerali(FCurrencies).SaveSettings();
    const TSettingsStore store;
    EXPECT_EQ(store.OpenKeyReadOnly(Sub("ToolBar"))->ReadInteger(QStringLiteral("Count")), 7);
}

// A missing number or boolean ends the reading of its subkey; a missing text reads as empty.
TEST_F(ImpostazioniTest, RemovingOneValue) {
    const TImpostazioniGenerali d(FCurrencies);
    TImpostazioniGenerali saved(FCurrencies);
    SetEveryStoredValue(saved);
    using TCheck = std::function<void(const TImpostazioniGenerali&)>;
    // One case removes one value from a complete store and then looks at its neighbours. The
    // checks depend on the order in which a subkey is read: after a stop, earlier values carry the
    // saved setting and later ones the default.
    struct Case {
        const char* SubKey;
        const char* Value;
        TCheck Check;
    } cases[] = {
        {"General", "InsertLabelCable",
         [&](const TImpostazioniGenerali& s) {
             // The saved flags are false and the defaults true, so the result shows where reading
             // stopped: three flags came through, InsertLabelCable and what follows did not.
             EXPECT_FALSE(s.ConfirmDelete || s.AutomaticaLength || s.InsertLabelDevice); // read
             EXPECT_TRUE(s.InsertLabelCable && s.BeepOnConnect && s.PrintDirectDraw);    // defaults
             EXPECT_EQ(s.PrintPreviewZoom, 100);
             EXPECT_EQ(s.PrintPreviewStatus, 0);
             EXPECT_EQ(s.Imprise, saved.Imprise); // other subkeys unaffected
             EXPECT_EQ(s.HttpProxyPort, 3128);
         }},
        {"Fonts", "FontLabelDispositiviName",
         [&](const TImpostazioniGenerali& s) {
             // Only the name is lost; charset, colour and size of the same font are still read, as
             // is the second font.
             EXPECT_TRUE(s.FontLabelDispositivi.Name.isEmpty());
             EXPECT_EQ(s.FontLabelDispositivi.Charset, 0);
             EXPECT_EQ(s.FontLabelDispositivi.Color, 255);
             EXPECT_EQ(s.FontLabelDispositivi.Size, 10);
             EXPECT_EQ(s.FontLabelCable, saved.FontLabelCable);
         }},
        {"Fonts", "FontLabelDispositiviColor",
         [&](const TImpostazioniGenerali& s) {
             EXPECT_EQ(s.FontLabelDispositivi.Name, QStringLiteral("Arial"));
             // Charset 0 is the saved value, the default being 1, so it was read before the stop.
             // Colour 0 and size 8 are defaults, and the second font is not reached.
             EXPECT_EQ(s.FontLabelDispositivi.Charset, 0);
             EXPECT_EQ(s.FontLabelDispositivi.Color, 0);
             EXPECT_EQ(s.FontLabelDispositivi.Size, 8);
             EXPECT_EQ(s.FontLabelCable, d.FontLabelCable);
         }},
        {"UserData", "Address",
         [&](const TImpostazioniGenerali& s) {
             EXPECT_TRUE(s.Address.isEmpty());
             EXPECT_EQ(s.Imprise, saved.Imprise);
             EXPECT_EQ(s.PathLogo, saved.PathLogo);
         }},
        {"Http", "HttpTimeout",
         [&](const TImpostazioniGenerali& s) {
             // The proxy values before the timeout are kept. The period was stored as 4 and falls
             // back to 2, yet AutoUpdateEnabled is still read, although the reading before it
             // broke off.
             EXPECT_TRUE(s.HttpUsaProxy);
             EXPECT_EQ(s.HttpProxyPass, saved.HttpProxyPass);
             EXPECT_EQ(s.HttpTimeout, 60000);
             EXPECT_EQ(s.AutoUpdate, 2); // a failed read of the schedule resets the period
             EXPECT_FALSE(s.AutoUpdateEnabled) << "a user who switched the check off keeps it off";
         }},
        {"Http", "HttpProxyPort",
         [&](const TImpostazioniGenerali& s) {
             EXPECT_TRUE(s.HttpUsaProxy);
             EXPECT_EQ(s.HttpProxy, saved.HttpProxy);
             EXPECT_EQ(s.HttpProxyPort, 0);
             EXPECT_TRUE(s.HttpProxyUser.isEmpty() && s.HttpProxyPass.isEmpty());
             EXPECT_FALSE(s.AutoUpdateEnabled);
         }},
        {"Http", "AutoUpdateEnabled",
         [&](const TImpostazioniGenerali& s) {
             // The period was saved as 4; the missing flag counts as a failed read of the schedule
             // and resets it to 2, which means 14 days.
             EXPECT_EQ(s.AutoUpdate, 2);
             // read as 2031-05-17, far outside the period: rescheduled
             EXPECT_EQ(s.AutoUpdateNext.date(), QDate::currentDate().addDays(14));
             EXPECT_TRUE(s.AutoUpdateEnabled); // nothing says otherwise
         }},
        {"RecentFile", "File2",
         [&](const TImpostazioniGenerali& s) {
             // A gap in the slots does not end the list: File3 is still read and moves up. A slot
             // of the wrong type does end it, as the next test shows.
             EXPECT_EQ(s.RecentFiles(),
                       (QStringList{QStringLiteral("/p/a.qmx"), QStringLiteral("/p/c.qmx")}));
         }},
        {"CustomRange", "LevelMinPAL",
         [&](const TImpostazioniGenerali& s) {
             EXPECT_EQ(s.CustomLimits().LevelMin[TNormativa::PAL], 64);
             EXPECT_EQ(s.CustomLimits().Diff[TNormativa::QAM], 0.1);
             EXPECT_TRUE(s.OnlyOutlet && s.ColorateQuality);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.SubKey) + "\\" + k.Value);
        TSettingsStore store(FDir.filePath(QStringLiteral("removal.json")));
        // Writes the full set again at the start of every case, so the value deleted by the case
        // before is back although the store file is the same.
        saved.SaveSettings(store);
        // Fatal, since with a misspelt value name the store would stay complete and the checks
        // would mean nothing.
        ASSERT_TRUE(store.OpenKey(Sub(k.SubKey), false)->DeleteValue(QString::fromLatin1(k.Value)));
        TImpostazioniGenerali loaded(FCurrencies);
        loaded.LoadSettings(store);
        k.Check(loaded);
    }
}

TEST_F(ImpostazioniTest, ValueOfTheWrongTypeEndsTheSubkey) {
    TImpostazioniGenerali saved(FCurrencies);
    SetEveryStoredValue(saved);
    TSettingsStore store(FDir.filePath(QStringLiteral("types.json")));
    saved.SaveSettings(store);
    store.OpenKey(Sub("General"), false)->WriteText(QStringLiteral("ConfirmDelete"), QStringLiteral("0"));
    // A text of the wrong type stops the reading, unlike a missing one. Address comes before
    // VATCode and is kept; VATCode, Contact1 and PathLogo stay empty.
    store.OpenKey(Sub("UserData"), false)->WriteInteger(QStringLiteral("VATCode"), 5);
    store.OpenKey(Sub("RecentFile"), false)->WriteInteger(QStringLiteral("File2"), 5);
    TImpostazioniGenerali loaded(FCurrencies);
    loaded.LoadSettings(store);
    EXPECT_TRUE(loaded.ConfirmDelete && loaded.AutomaticaLength && loaded.PrintDirectDraw);
    EXPECT_EQ(loaded.Address, saved.Address);
    EXPECT_TRUE(loaded.VATCode.isEmpty() && loaded.Contact1.isEmpty() && loaded.PathLogo.isEmpty());
    EXPECT_EQ(loaded.RecentFiles(), QStringList{QStringLiteral("/p/a.qmx")});
}

TEST_F(ImpostazioniTest, AutoUpdateNextTexts) {
    TFormatSettings f = CurrentFormatSettings();
    // Fixes the user's date form, which is accepted beside the stored form 2031-05-17. With the
    // day first, 17/05/2031 is read, while 05/17/2031 asks for month 17 and fails.
    f.ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    SetCurrentFormatSettings(f);
    // Handed to LoadSettings in place of the clock, so the fallback is a fixed date: 10 March plus
    // 14 days is 24 March.
    const QDate today(2024, 3, 10);
    // Stands in the object before the load. It is neither the stored nor the fallback date, so it
    // would show if an unreadable text simply left the old value.
    const QDate stale(2020, 1, 1);
    struct Case {
        const char* Text;
        bool EnabledStored; // false: the value is absent
        bool Enabled;
        QDate Next;
        int AutoUpdate;
    } cases[] = {
        {"2031-05-17", true, false, QDate(2031, 5, 17), 4},
        {"17/05/2031", true, false, QDate(2031, 5, 17), 4},
        {"2024-02-30", true, false, QDate(2024, 3, 24), 2},
        {"", true, false, QDate(2024, 3, 24), 2},
        {"tomorrow", true, false, QDate(2024, 3, 24), 2},
        {"05/17/2031", true, false, QDate(2024, 3, 24), 2},
        {"not a date", false, true, QDate(2024, 3, 24), 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Text);
        TSettingsStore store(FDir.filePath(QStringLiteral("dates.json")));
        TImpostazioniGenerali saved(FCurrencies);
        saved.AutoUpdate = 4;
        saved.AutoUpdateEnabled = false;
        saved.SaveSettings(store);
        auto http = store.OpenKey(Sub("Http"), false);
        http->WriteText(QStringLiteral("AutoUpdateNext"), QString::fromLatin1(k.Text));
        if (!k.EnabledStored) http->DeleteValue(QStringLiteral("AutoUpdateEnabled"));
        TImpostazioniGenerali loaded(FCurrencies);
        loaded.AutoUpdateNext = QDateTime(stale, QTime(0, 0));
        loaded.LoadSettings(store, today);
        EXPECT_EQ(loaded.AutoUpdateNext.date(), k.Next);
        EXPECT_EQ(loaded.AutoUpdateNext.time(), QTime(0, 0));
        EXPECT_EQ(loaded.AutoUpdate, k.AutoUpdate);
        EXPECT_EQ(loaded.AutoUpdateEnabled, k.Enabled);
    }
}

TEST_F(ImpostazioniTest, UnknownUpdatePeriodIsAFailedRead) {
    TSettingsStore store(FDir.filePath(QStringLiteral("period.json")));
    TImpostazioniGenerali saved(FCurrencies);
    saved.AutoUpdateNext = QDateTime(QDate(2031, 5, 17), QTime(0, 0));
    saved.SaveSettings(store);
    // 9 is no known period and is treated like a missing value: the period becomes 2 and the
    // stored 2031 date is not taken in, so the object keeps today's date from its constructor.
    store.OpenKey(Sub("Http"), false)->WriteInteger(QStringLiteral("AutoUpdate"), 9);
    TImpostazioniGenerali loaded(FCurrencies);
    loaded.LoadSettings(store);
    EXPECT_EQ(loaded.AutoUpdate, 2);
    EXPECT_EQ(loaded.AutoUpdateNext.date(), QDate::currentDate()) << "the date after the failure is not read";
}

TEST_F(ImpostazioniTest, ScheduleNextUpdate) {
    struct Case {
        const char* Name;
        // As the cases show, 0 is a day, 1 a week, 2 two weeks, 3 a month and 4 two months. Months
        // follow the calendar and are cut to the last day, so 31 January 2023 gives 28 February.
        // The codes 5 and -1 leave the date as it was.
        int AutoUpdate;
        QDate Today;
        QDate Next;
        // When true, a date within one period of today, before or after, is kept. With two weeks
        // and 10 March 2024, 29 February is 10 days back and stays, while 19 February and 25
        // March, 20 and 15 days off, both become 24 March. When false, even a date in range is
        // replaced.
        bool OnlyOutOfRange;
        QDate Expected;
    } cases[] = {
        {"one day", 0, QDate(2024, 3, 10), QDate(2000, 1, 1), false, QDate(2024, 3, 11)},
        {"one week", 1, QDate(2024, 3, 10), QDate(2000, 1, 1), false, QDate(2024, 3, 17)},
        {"two weeks", 2, QDate(2024, 3, 10), QDate(2000, 1, 1), false, QDate(2024, 3, 24)},
        {"month from 31 January", 3, QDate(2023, 1, 31), QDate(2000, 1, 1), false, QDate(2023, 2, 28)},
        {"month, leap year", 3, QDate(2024, 1, 31), QDate(2000, 1, 1), false, QDate(2024, 2, 29)},
        {"two months from 31 December", 4, QDate(2023, 12, 31), QDate(2000, 1, 1), false, QDate(2024, 2, 29)},
        {"10 days ago is in range", 2, QDate(2024, 3, 10), QDate(2024, 2, 29), true, QDate(2024, 2, 29)},
        {"14 days ahead is in range", 2, QDate(2024, 3, 10), QDate(2024, 3, 24), true, QDate(2024, 3, 24)},
        {"20 days ago", 2, QDate(2024, 3, 10), QDate(2024, 2, 19), true, QDate(2024, 3, 24)},
        {"15 days ahead", 2, QDate(2024, 3, 10), QDate(2024, 3, 25), true, QDate(2024, 3, 24)},
        {"in range but forced", 2, QDate(2024, 3, 10), QDate(2024, 3, 12), false, QDate(2024, 3, 24)},
        {"unknown period", 5, QDate(2024, 3, 10), QDate(2000, 1, 1), false, QDate(2000, 1, 1)},
        {"negative period", -1, QDate(2024, 3, 10), QDate(2000, 1, 1), true, QDate(2000, 1, 1)},
    };
    for (const Case& k : cases) {
        TImpostazioniGenerali s(FCurrencies);
        s.AutoUpdate = k.AutoUpdate;
        s.AutoUpdateNext = QDateTime(k.Next, QTime(15, 30));
        s.ScheduleNextUpdate(k.OnlyOutOfRange, k.Today);
        EXPECT_EQ(s.AutoUpdateNext.date(), k.Expected) << k.Name;
    }
}

TEST_F(ImpostazioniTest, RecentFilesLoadInOrderWithoutDuplicates) {
    TSettingsStore store(FDir.filePath(QStringLiteral("recent.json")));
    // A repeated path moves to the end: the list grows from /a to /a /b, then /a /b /A, and ends
    // as /b /A /a. The comparison is case sensitive, the empty slot is skipped, and File11 lies
    // beyond the ten slots, so it is ignored.
    auto key = store.OpenKey(Sub("RecentFile"), true);
    key->WriteText(QStringLiteral("File1"), QStringLiteral("/a"));
    key->WriteText(QStringLiteral("File2"), QString());
    key->WriteText(QStringLiteral("File3"), QStringLiteral("/b"));
    key->WriteText(QStringLiteral("File4"), QStringLiteral("/A"));
    key->WriteText(QStringLiteral("File5"), QStringLiteral("/a"));
    key->WriteText(QStringLiteral("File11"), QStringLiteral("/z"));
    TImpostazioniGenerali s(FCurrencies);
    s.LoadSettings(store);
    EXPECT_EQ(s.RecentFiles(),
              (QStringList{QStringLiteral("/b"), QStringLiteral("/A"), QStringLiteral("/a")}));

    for (int i = 0; i < 12; ++i)
        s.AppendRecentFile(QStringLiteral("/f%1").arg(i));
    EXPECT_EQ(s.RecentFiles().size(), 10);
    s.AppendRecentFile(QString());
    EXPECT_EQ(s.RecentFiles().size(), 10);
}

TEST_F(ImpostazioniTest, CustomRangeTexts) {
    // Comma and point are both accepted as decimal sign, with blanks around the number. A text
    // that is no number leaves the recommended 64, and the reading goes on: LevelMaxPAL gets its
    // 80 in every case.
    struct Case {
        const char* Text;
        double Expected;
    } cases[] = {{"57,5", 57.5}, {" 57.5 ", 57.5}, {"-999999999", -999999999.0},
                 {"abc", 64},    {"", 64},         {"1,2,3", 64}};
    for (const Case& k : cases) {
        TSettingsStore store(FDir.filePath(QStringLiteral("range.json")));
        auto key = store.OpenKey(Sub("CustomRange"), true);
        key->WriteText(QStringLiteral("LevelMinPAL"), QString::fromLatin1(k.Text));
        key->WriteText(QStringLiteral("LevelMaxPAL"), QStringLiteral("80"));
        // 7 is no known choice, so the recommended limits stay selected.
        key->WriteInteger(QStringLiteral("CurrentLimits"), 7);
        TImpostazioniGenerali s(FCurrencies);
        s.LoadSettings(store);
        EXPECT_EQ(s.CustomLimits().LevelMin[TNormativa::PAL], k.Expected) << k.Text;
        EXPECT_EQ(s.CustomLimits().LevelMax[TNormativa::PAL], 80) << k.Text;
        EXPECT_EQ(s.CustomLimits().LevelMin[TNormativa::NTSC], 64) << k.Text;
        EXPECT_EQ(s.CurrentLimitsChoice(), TLimitsChoice::Recommended);
        EXPECT_EQ(s.RecommendedLimits(), *CreateRecommendedPreset()) << "the preset itself never changes";
    }
}

TEST(UserNumberText, ParseAndFormat) {
    // nullopt marks a text that is no number, so an empty field is told apart from a typed 0. In
    // 1.234,5 the point groups thousands and the comma is the decimal sign; a mix such as
    // 1,2,3.4,5 or a trailing % is refused.
    struct Case {
        const char* Text;
        std::optional<double> Expected;
    } cases[] = {
        {"12,5", 12.5},
        {"12.5", 12.5},
        {"  12,5  ", 12.5},
        {"1.234,5", 1234.5},
        {"-3", -3.0},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"12,5%", std::nullopt},
        {"1,2,3.4,5", std::nullopt},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ParseUserNumberText(QString::fromLatin1(k.Text)), k.Expected) << k.Text;

    // This test has no fixture, so it has to save and restore the global settings itself.
    const TFormatSettings saved = CurrentFormatSettings();
    for (QChar separator : {QLatin1Char(','), QLatin1Char('.')}) {
        TFormatSettings f = saved;
        f.DecimalSeparator = separator;
        f.ThousandSeparator = separator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
        SetCurrentFormatSettings(f);
        // 1.0 / 3.0 comes back equal only if enough digits are written, up to 17 for a double.
        // 1234.5678 and 123456789012.0 are large enough to show a thousand separator if one were
        // written.
        for (double v : {0.0, 57.5, 0.1, -999999999.0, 1234.5678, 1e-7, 1.0 / 3.0, 123456789012.0}) {
            const QString text = FormatUserNumberText(v);
            EXPECT_FALSE(text.contains(f.ThousandSeparator)) << text.toStdString();
            EXPECT_EQ(ParseUserNumberText(text), v) << text.toStdString();
        }
    }
    SetCurrentFormatSettings(saved);
}

TEST_F(ImpostazioniTest, ChecksFollowTheActiveLimits) {
    TCanaleTV c;
    c.Active = true;
    c.SetModulationType(TCanaleTV::ModPAL);
    c.SetCalcFrequency(500);
    // 60 lies between the standard minimum of 57 and the recommended 64, so the same channel
    // changes its result when only the limits change.
    c.Level = 60;
    EXPECT_EQ(c.CheckLevel(), TCanaleTV::CheckTooLow); // no settings: recommended values, PAL from 64

    TImpostazioniGenerali s(FCurrencies);
    Impostazioni = &s;
    EXPECT_EQ(c.CheckLevel(), TCanaleTV::CheckTooLow);
    s.SelectLimits(TLimitsChoice::Standard); // PAL from 57
    EXPECT_EQ(c.CheckLevel(), TCanaleTV::CheckCorrect);
    s.SelectLimits(TLimitsChoice::Custom);
    // Edited after the selection and effective at once, so the checks see the custom set itself
    // and not a copy made on selection. In the next step a level equal to the minimum, 60, counts
    // as correct.
    s.CustomLimits().LevelMin[TNormativa::PAL] = 61;
    EXPECT_EQ(c.CheckLevel(), TCanaleTV::CheckTooLow);
    s.CustomLimits().LevelMin[TNormativa::PAL] = 60;
    EXPECT_EQ(c.CheckLevel(), TCanaleTV::CheckCorrect);

    TListCanaliTV l;
    l.Add(c.Clone()).CN = 50;
    l.HasTV = true;
    l.CtbKnown = false;
    EXPECT_EQ(l.StatusColor(), 65280);
    // Switching the flag on the global settings object changes the colour of the same list without
    // touching the list.
    s.ColorateQuality = true;
    EXPECT_EQ(l.StatusColor(), 355995);
}

TEST_F(ImpostazioniTest, DamagedStoreFileGivesDefaults) {
    // QFile does not create missing directories, so the folder has to exist before the open.
    QDir().mkpath(QFileInfo(StoreFile()).path());
    QFile f(StoreFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{ this is no settings file");
    f.close();
    TImpostazioniGenerali s(FCurrencies);
    s.LoadSettings();
    // Unreadable content does not make LoadSettings throw; the object simply has its defaults.
    EXPECT_TRUE(s.ConfirmDelete);
    EXPECT_EQ(s.HttpTimeout, 60000);
    EXPECT_TRUE(QFile::exists(StoreFile() + QStringLiteral(".bad"))) << "the damaged file is kept aside";
}
