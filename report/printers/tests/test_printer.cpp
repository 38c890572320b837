/*
 * Tests the report printer, its set-up, the printer list and the capability tables, mostly against
 * TFakePrinterList, so that the results do not depend on the printers of the machine. A counting
 * variant of the fake shows how often a job goes back to the list. The capability tests run tables
 * of given and expected lists through the normalizing methods. One test alone asks the real system
 * through TrpSystemPrinterList, and it checks only what must hold with or without printers
 * installed.
 */
#include "FakePrinterList.h"
#include "QtPrinters.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The steps build on each other: "Default" stays unresolved until a default printer is named, even
// when printers exist. Real names resolve to themselves, and the comparison heeds case.
TEST(PrinterList, ResolvesDefaultAndUnknownNames) {
    TFakePrinterList list;
    EXPECT_EQ(list.Resolve("Default"), QString()); // no printer at all
    list.AddPrinter("Office", {PaperA4});
    list.AddPrinter("Plotter", {PaperA3});
    EXPECT_EQ(list.Resolve("Default"), QString()); // printers, but no default one
    list.SetDefaultPrinter("Plotter");
    EXPECT_EQ(list.Resolve("Default"), "Plotter");
    EXPECT_EQ(list.Resolve("Office"), "Office");
    EXPECT_EQ(list.Resolve("office"), QString());
    EXPECT_EQ(list.FindPaper("Plotter", "A3"), PaperA3);
    // A3 is known to the list, but only on the other printer; papers are looked up per printer.
    EXPECT_FALSE(list.FindPaper("Office", "A3"));
}

// Counts how often the system would be asked for its printers.
class TCountingPrinterList : public TFakePrinterList {
public:
    QStringList PrinterNames() const override {
        ++Askings;
        return TFakePrinterList::PrinterNames();
    }
    QString DefaultPrinterName() const override {
        ++Askings;
        return TFakePrinterList::DefaultPrinterName();
    }
    // Mutable because the overridden questions are const and still have to count.
    mutable int Askings = 0;
};

// A job's pages take the printer the names stood for when it began, asking the list once, however
// many pages it has; before and after the job every asking reaches the list.
TEST(Printer, AJobAsksForItsPrinterOnce) {
    // Declared outside the loop so the folder lasts for all jobs; it is deleted with its files
    // when the test ends.
    QTemporaryDir dir;
    // One page and forty share the same limit on askings below, so a cost per page would show up
    // in the second round.
    for (const int pages : {1, 40}) {
        TCountingPrinterList list;
        list.AddPrinter("Office", {PaperA4});
        list.AddPrinter("Plotter", {PaperA3});
        list.SetDefaultPrinter("Office");
        TrpPrinter printer(list);
        printer.OutputFileName = dir.filePath(QStringLiteral("job%1.pdf").arg(pages));
        // A set-up of its own on the same list, filled from the printer's, so that each page hands
        // over a separate object as a report page would.
        TrpPrinterSetup page(&list);
        page.Assign(printer.GetPrinterSetup());
        printer.BeginDoc();
        // Taken after BeginDoc, so only the askings made by the pages count.
        const int before = list.Askings;
        for (int i = 0; i < pages; ++i) {
            // As the printer device starts each page.
            printer.SetPrinterSetup(page);
            printer.NewPage();
            EXPECT_EQ(printer.GetPrinterSetup().PaperName(), "A4");
            printer.EndPage();
            // The default changes while the job runs. The following pages must still see A4,
            // Office's paper; had "Default" been resolved anew, they would get Plotter's A3.
            if (i == 0) list.SetDefaultPrinter("Plotter"); // the job keeps its printer
        }
        EXPECT_EQ(printer.GetPrinterName(), "Office");
        // Holding on to the job's printer must not disturb other names, which still resolve to
        // themselves.
        EXPECT_EQ(list.Resolve("Plotter"), "Plotter");
        // Two askings at most, whether the job has 1 page or 40.
        EXPECT_LE(list.Askings - before, 2) << pages << " pages";
        printer.EndDoc();
        EXPECT_TRUE(QFileInfo::exists(printer.OutputFileName));
        const int after = list.Askings;
        EXPECT_EQ(list.Resolve("Default"), "Plotter");
        // Exactly one more asking proves that the answer came from the list and not from what the
        // job had kept.
        EXPECT_EQ(list.Askings, after + 1);
    }
    // A job that is aborted lets the list be asked again too.
    TCountingPrinterList list;
    list.AddPrinter("Office", {PaperA4});
    list.SetDefaultPrinter("Office");
    {
        TrpPrinter printer(list);
        printer.OutputFileName = dir.filePath(QStringLiteral("aborted.pdf"));
        printer.BeginDoc();
        printer.NewPage();
        // With the default taken away in mid-job, "Default" still means Office until AbortDoc; the
        // last check, after the printer is gone, finds it unresolved.
        list.SetDefaultPrinter(QString());
        EXPECT_EQ(list.Resolve("Default"), "Office");
        printer.AbortDoc();
    }
    EXPECT_EQ(list.Resolve("Default"), QString());
}

TEST(PrinterSetup, PaperNamesAndChoiceFollowThePrinter) {
    const auto list = OnePrinter({PaperLetter, PaperA4Small, PaperA4, PaperA3});
    TrpPrinter printer(*list);
    // A reference to the printer's own set-up, not a copy, which is why the changes below show up
    // in the device mode.
    TrpPrinterSetup& setup = printer.GetPrinterSetup();
    EXPECT_EQ(setup.PrinterName(), "Default");
    EXPECT_EQ(setup.GetPaperNames(), QStringList({"Letter", "A4 Small", "A4", "A3"}));
    EXPECT_EQ(setup.PaperName(), "Letter"); // the printer's own paper

    setup.SetPaperName("A3");
    EXPECT_EQ(setup.PaperName(), "A3");
    EXPECT_EQ(setup.PaperWidthTenths(), 2970);
    EXPECT_EQ(setup.PaperHeightTenths(), 4200);
    EXPECT_EQ(printer.GetDevModeCopy()->Paper, PaperA3); // the set-up reaches the device mode

    // A name the printer does not offer is kept with the size it had; so is "Custom".
    for (const QString& name : {QStringLiteral("Tabloid"), QStringLiteral("Custom")}) {
        // Both names keep 2970 x 4200 from the A3 chosen before, so this loop depends on that
        // step.
        setup.SetPaperName(name);
        EXPECT_EQ(setup.PaperName(), name);
        EXPECT_EQ(printer.GetDevModeCopy()->Paper, (TrpPaper{name, 2970, 4200}));
    }
}

TEST(Printer, DeviceModeCopiesAreValues) {
    const auto list = OnePrinter({PaperLetter, PaperA4});
    TrpPrinter printer(*list);
    // The copy is changed and handed back below; the checks in between show that neither side
    // follows the other.
    std::optional<TrpDevMode> saved = printer.GetDevModeCopy();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->PrinterName, "Office");
    EXPECT_EQ(saved->Paper, PaperLetter);

    printer.GetPrinterSetup().SetPaperName("A4");
    EXPECT_EQ(saved->Paper, PaperLetter); // the copy taken before does not follow

    TrpDevMode landscape = *saved;
    // Only orientation and copies differ from the saved mode, so the paper must return to Letter
    // although A4 was chosen meanwhile.
    landscape.Orientation = TPrinterOrientation::poLandscape;
    landscape.Copies = 3;
    printer.SetDevMode(landscape);
    landscape.Copies = 9; // the printer took a copy
    const TrpPrinterSetup& setup = printer.GetPrinterSetup();
    EXPECT_EQ(setup.PaperName(), "Letter");
    EXPECT_EQ(setup.Orientation(), TPrinterOrientation::poLandscape);
    EXPECT_EQ(setup.Copies(), 3);

    // Without a device mode the printer builds one again from the printer's own paper.
    printer.SetDevMode(std::nullopt);
    EXPECT_EQ(printer.GetDevModeCopy()->Paper, PaperLetter);
}

// Without a printer there is no device mode, yet the set-up still works on the screen's papers,
// and nothing done to it may bring a device mode into being.
TEST(Printer, NoPrinterInstalled) {
    const TFakePrinterList none;
    TrpPrinter printer(none);
    EXPECT_EQ(printer.GetPrinterName(), QString());
    EXPECT_FALSE(printer.GetDevModeCopy());
    TrpPrinterSetup& setup = printer.GetPrinterSetup();
    // "Default" stands for the screen: its papers, the custom one first and A3 twice.
    const QStringList names = setup.GetPaperNames();
    // Fourteen entries, matching the screen's list of paper codes, in which code 8 for A3 stands
    // twice.
    ASSERT_EQ(names.size(), 14);
    EXPECT_EQ(names.front(), "Custom");
    setup.SetPaperName("A3 297 x 420 mm");
    EXPECT_EQ(setup.PaperWidthTenths(), 2970);
    EXPECT_EQ(setup.PaperHeightTenths(), 4200);
    // The screen lists A4 only under its long name, so the short one counts as unknown.
    setup.SetPaperName("A4"); // no such paper: the name is kept, the size stays
    EXPECT_EQ(setup.PaperName(), "A4");
    EXPECT_EQ(setup.PaperWidthTenths(), 2970);
    // The height is one tenth over the table's 2970, so the search by size must allow a small
    // difference.
    setup.SetPaperSizeTenths(2100, 2971); // the screen's paper of that size
    EXPECT_EQ(setup.PaperName(), "A4 210 x 297 mm");
    EXPECT_FALSE(printer.GetDevModeCopy());

    // A set-up with no printer list at all offers no paper either.
    EXPECT_TRUE(TrpPrinterSetup(nullptr).GetPaperNames().isEmpty());
}

TEST(SystemPrinterList, AnswersConsistently) {
    // Qt's application object takes argc by reference and needs argv for as long as it lives, so
    // these locals are declared before it and outlive it.
    int argc = 1;
    char name[] = "report_printer_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    const TrpSystemPrinterList list;
    const QStringList printers = list.PrinterNames();
    const QString defaultPrinter = list.DefaultPrinterName();
    // An empty default is a valid answer, for a machine without printers or without a chosen one.
    EXPECT_TRUE(defaultPrinter.isEmpty() || printers.contains(defaultPrinter));
    // With no printers this loop checks nothing; the checks after it still run.
    for (const QString& printer : printers)
        for (const TrpPaper& paper : list.Papers(printer)) {
            EXPECT_FALSE(paper.Name.isEmpty());
            EXPECT_GT(paper.WidthTenths, 0);
            EXPECT_GT(paper.HeightTenths, 0);
        }
    // The control character makes it most unlikely that an installed printer bears this name.
    EXPECT_TRUE(list.Papers("no such printer \x01").empty());
    EXPECT_FALSE(list.DefaultPaper("no such printer \x01"));
    EXPECT_TRUE(list.Papers(QString()).empty());
    // The report printer over the system's list starts whether a printer is installed or not.
    TrpPrinter printer(list);
    // The device mode must exist exactly when there is a default printer, whichever holds on this
    // machine.
    EXPECT_EQ(printer.GetDevModeCopy().has_value(), !defaultPrinter.isEmpty());
}

} // namespace

namespace {

// One row of the standard paper table: a code with the name and the portrait size expected for it.
struct TPaperCase {
    int Code;
    const char* Name;
    QSize Size;
};

TEST(PrinterCapabilities, StandardPaperTable) {
    // The blanks inside and before some names belong to them and are compared exactly. Letter's
    // 8.5 x 11 inches come out as 2159 x 2794 tenths. Codes 118 and 256 have a name but no size,
    // while 48 and 9999 have neither.
    const TPaperCase cases[] = {
        {9, "A4 210 x 297 mm", {2100, 2970}},
        {1, "Letter 8 1/2 x 11 in", {2159, 2794}}, // inches through the engine's own conversion
        {29, " Envelope C3  324 x 458 mm", {3240, 4580}},
        {35, "Envelope B6  176 x 125 mm", {1760, 1250}},
        {48, "Unknown", {0, 0}},
        {118, "DMPAPER_A3_EXTRA_TRANSVERSE", {0, 0}},
        {256, "Custom", {0, 0}},
        {9999, "Unknown", {0, 0}},
    };
    for (const TPaperCase& c : cases) {
        EXPECT_EQ(StandardPaperName(c.Code), QString::fromUtf8(c.Name)) << c.Code;
        EXPECT_EQ(StandardPaperSize(c.Code), c.Size) << c.Code;
    }
    // Kept out of the table to spell the half sign as an escape; the text is compared through
    // UTF-8.
    EXPECT_EQ(StandardPaperName(50), QString::fromUtf8("Letter Extra 9 \u00BD x 12 in"));
    // Whole millimetres are cut, not rounded: 215.9 shows as 215.
    EXPECT_EQ(SizeName(2159, 2794), "215 x 279 mm");
}

// One run of NormalizePapers: the lists given and the four lists expected afterwards. What labels
// a failed check.
struct TNormalizeCase {
    const char* What;
    TrpPrinterCapabilities Given;
    QStringList Names, Numbers, Widths, Heights;
};

TEST(PrinterCapabilities, NormalizePapers) {
    // Builds a string list from plain literals, to keep the table below readable.
    const auto list = [](std::initializer_list<const char*> items) {
        QStringList texts;
        for (const char* item : items)
            texts.append(QString::fromUtf8(item));
        return texts;
    };
    // Takes the lists in the order names, numbers, widths, heights, the same order as the expected
    // lists in TNormalizeCase.
    const auto given = [](QStringList names, QStringList numbers, QStringList widths, QStringList heights) {
        TrpPrinterCapabilities c;
        c.PaperNames = names;
        c.PaperNumbers = numbers;
        c.PaperWidths = widths;
        c.PaperHeights = heights;
        return c;
    };
    // Each row holds one rule. A custom paper recognized by its name keeps its own code and size,
    // here 500 with 1000 x 1500, and no second one with code 256 is added. In the row without
    // names, code 9 is named from the table, 300 from its size 1234 x 5678, and 301 is dropped for
    // having no size.
    const TNormalizeCase cases[] = {
        {"sizes from the table; an unknown code without size dropped; Custom added",
         given(list({"A4", "A3", "Odd"}), list({"9", "8", "300"}), {}, {}), list({"A4", "A3", "Custom"}),
         list({"9", "8", "256"}), list({"2100", "2970", "0"}), list({"2970", "4200", "0"})},
        {"a USER paper becomes Custom and goes last",
         given(list({"A4", "my user size", "A3"}), list({"9", "500", "8"}), list({"2100", "1000", "2970"}),
               list({"2970", "1500", "4200"})),
         list({"A4", "A3", "Custom"}), list({"9", "8", "500"}), list({"2100", "2970", "1000"}),
         list({"2970", "4200", "1500"})},
        {"code 256 first is renamed and moved last",
         given(list({"Whatever", "A4"}), list({"256", "9"}), list({"0", "2100"}), list({"0", "2970"})),
         list({"A4", "Custom"}), list({"9", "256"}), list({"2100", "0"}), list({"2970", "0"})},
        {"more names than codes: the names are cut",
         given(list({"A4", "A3", "Extra"}), list({"9", "8"}), {}, {}), list({"A4", "A3", "Custom"}),
         list({"9", "8", "256"}), list({"2100", "2970", "0"}), list({"2970", "4200", "0"})},
        {"fewer names than codes: names from the table, the size or the code",
         given({}, list({"9", "300", "301"}), list({"", "1234", ""}), list({"", "5678", ""})),
         list({"A4 210 x 297 mm", "123 x 567 mm", "Custom"}), list({"9", "300", "256"}),
         list({"2100", "1234", "0"}), list({"2970", "5678", "0"})},
        {"nothing from the driver", given({}, {}, {}, {}), list({"Custom"}), list({"256"}), list({"0"}),
         list({"0"})},
    };
    for (const TNormalizeCase& c : cases) {
        // Works on a copy because NormalizePapers changes the lists in place and the table is
        // const.
        TrpPrinterCapabilities capabilities = c.Given;
        capabilities.NormalizePapers();
        EXPECT_EQ(capabilities.PaperNames, c.Names) << c.What;
        EXPECT_EQ(capabilities.PaperNumbers, c.Numbers) << c.What;
        EXPECT_EQ(capabilities.PaperWidths, c.Widths) << c.What;
        EXPECT_EQ(capabilities.PaperHeights, c.Heights) << c.What;
    }
}

// The first part cuts "Manual", which has no number, and then adds "Default". The second part cuts
// the number "4", which has no name.
TEST(PrinterCapabilities, NormalizeBinsAndTheScreen) {
    TrpPrinterCapabilities capabilities;
    capabilities.BinNames = QStringList{"Upper", "Lower", "Manual"};
    capabilities.BinNumbers = QStringList{"1", "2"};
    capabilities.NormalizeBins();
    EXPECT_EQ(capabilities.BinNames, QStringList({"Default", "Upper", "Lower"}));
    EXPECT_EQ(capabilities.BinNumbers, QStringList({"7", "1", "2"}));
    capabilities.BinNames = QStringList{"Tray", "Default"};
    capabilities.BinNumbers = QStringList{"3", "15", "4"};
    // The bin is recognized by its name: it keeps number 15 and its second place, and no bin 7 is
    // added.
    capabilities.NormalizeBins(); // "Default" listed: kept where it is
    EXPECT_EQ(capabilities.BinNames, QStringList({"Tray", "Default"}));
    EXPECT_EQ(capabilities.BinNumbers, QStringList({"3", "15"}));

    const TrpPrinterCapabilities screen = ScreenCapabilities();
    EXPECT_EQ(screen.PaperNumbers,
              QStringList({"256", "1", "5", "8", "8", "9", "17", "39", "40", "19", "20", "21", "22", "23"}));
    EXPECT_EQ(screen.PaperNames.front(), "Custom");
    EXPECT_EQ(screen.PaperNames.count("A3 297 x 420 mm"), 2);
    // Position 5 holds code 9, A4, because the two entries for code 8 come before it.
    EXPECT_EQ(screen.PaperWidths[5], "2100");
    EXPECT_EQ(screen.BinNames, QStringList{"Default"});
    EXPECT_EQ(screen.BinNumbers, QStringList{"7"});
    EXPECT_FALSE(screen.CopiesSupported);
}

// Goes through the entry list in order: first empty, then after Refresh with two printers, and
// last the capabilities of one of them.
TEST(PrinterList, EntriesAndFind) {
    TFakePrinterList list;
    // No printer: the pseudo printers alone, "Default" standing for the screen.
    EXPECT_EQ(list.EntryNames(), QStringList({"Default", "Screen"}));
    EXPECT_EQ(list.DefaultEntryName(), "Screen");
    ASSERT_NE(list.Find("Default"), nullptr);
    EXPECT_EQ(list.Find("Default")->Name, "Screen");
    EXPECT_EQ(list.Find("Default")->GetCapabilities().PaperNames.size(), 14);

    list.AddPrinter("Office", {PaperLetter, PaperA4, {"Banner", 2100, 9000}, {"User size", 1000, 1000}});
    list.AddPrinter("Hall", {PaperA3});
    list.SetRemote("Hall", "ipp://print.example/hall");
    list.SetDefaultPrinter("Office");
    // The two printers were added after the first asking, so the entries already built do not show
    // them.
    EXPECT_EQ(list.EntryNames(), QStringList({"Default", "Screen"})); // built once ...
    list.Refresh();                                                   // ... and again on request
    EXPECT_EQ(list.EntryNames(), QStringList({"Default", "Screen", "Office", "Hall"}));
    EXPECT_EQ(list.Count(), 4);
    // Entries count from 0, so 4 is the first position past the end and gives null.
    EXPECT_EQ(list.Entry(4), nullptr);

    // The pointer is compared again below; no Refresh follows, which could rebuild the entries it
    // points into.
    const TrpPrinterInfo* hall = list.Find("Hall");
    ASSERT_NE(hall, nullptr);
    EXPECT_FALSE(hall->IsLocal);
    EXPECT_TRUE(list.Find("Office")->IsLocal);
    EXPECT_EQ(hall->Description(), "Hall on ipp://print.example/hall");
    EXPECT_EQ(list.Find("Office")->Description(), QString()); // no port known
    EXPECT_EQ(list.Find("Hall on somewhere else"), hall);     // device name before " on"
    EXPECT_EQ(list.Find("Default")->Name, "Office");
    // Find and NameForDevice treat an unknown name differently: the first falls back on the
    // default printer, the second returns an empty text so that a caller can tell.
    EXPECT_EQ(list.Find("Nowhere")->Name, "Office"); // unknown names fall back on the default
    EXPECT_EQ(list.NameForDevice("Nowhere"), QString());

    // Codes of the sizes; a size of no standard gets its own code; the user size is Custom, last.
    const TrpPrinterCapabilities& office = list.Find("Office")->GetCapabilities();
    // Compares addresses, not contents: the second call must return the same object.
    EXPECT_EQ(&office, &list.Find("Office")->GetCapabilities()); // built once
    EXPECT_EQ(office.PrinterName, "Office");
    EXPECT_EQ(office.PaperNames, QStringList({"Letter", "A4", "Banner", "Custom"}));
    // Banner and the user size match no standard paper and get the next codes after 256, so here
    // the paper named Custom has code 258. Code that looks for the custom paper by 256 alone would
    // miss it.
    EXPECT_EQ(office.PaperNumbers, QStringList({"1", "9", "257", "258"}));
    EXPECT_EQ(office.PaperWidths.back(), "1000");
    EXPECT_EQ(office.BinNames, QStringList{"Default"});
    EXPECT_EQ(office.BinNumbers, QStringList{"7"});
}

TEST(PrinterList, SplitPortList) {
    // The blanks after a comma are dropped, while the colons stay part of the port names.
    EXPECT_EQ(TrpPrinterList::SplitPortList("LPT1:,  COM1:,FILE:"), QStringList({"LPT1:", "COM1:", "FILE:"}));
    // An empty text gives no ports at all, not a list holding one empty name.
    EXPECT_EQ(TrpPrinterList::SplitPortList(QString()), QStringList());
}

} // namespace
