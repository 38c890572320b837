#include "FakePrinterList.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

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
    EXPECT_FALSE(list.FindPaper("Office", "A3"));
}

TEST(PrinterSetup, PaperNamesAndChoiceFollowThePrinter) {
    const auto list = OnePrinter({PaperLetter, PaperA4Small, PaperA4, PaperA3});
    TrpPrinter printer(*list);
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
        setup.SetPaperName(name);
        EXPECT_EQ(setup.PaperName(), name);
        EXPECT_EQ(printer.GetDevModeCopy()->Paper, (TrpPaper{name, 2970, 4200}));
    }
}

TEST(Printer, DeviceModeCopiesAreValues) {
    const auto list = OnePrinter({PaperLetter, PaperA4});
    TrpPrinter printer(*list);
    std::optional<TrpDevMode> saved = printer.GetDevModeCopy();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->PrinterName, "Office");
    EXPECT_EQ(saved->Paper, PaperLetter);

    printer.GetPrinterSetup().SetPaperName("A4");
    EXPECT_EQ(saved->Paper, PaperLetter); // the copy taken before does not follow

    TrpDevMode landscape = *saved;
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

TEST(Printer, NoPrinterInstalled) {
    const TFakePrinterList none;
    TrpPrinter printer(none);
    EXPECT_EQ(printer.GetPrinterName(), QString());
    EXPECT_FALSE(printer.GetDevModeCopy());
    TrpPrinterSetup& setup = printer.GetPrinterSetup();
    EXPECT_TRUE(setup.GetPaperNames().isEmpty());
    setup.SetPaperName("A4");
    EXPECT_EQ(setup.PaperName(), "A4");
    EXPECT_EQ(setup.PaperWidthTenths(), 2100);
    EXPECT_FALSE(printer.GetDevModeCopy());

    // A set-up with no printer list at all offers no paper either.
    EXPECT_TRUE(TrpPrinterSetup(nullptr).GetPaperNames().isEmpty());
}

TEST(SystemPrinterList, AnswersConsistently) {
    int argc = 1;
    char name[] = "report_printer_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    const TrpSystemPrinterList list;
    const QStringList printers = list.PrinterNames();
    const QString defaultPrinter = list.DefaultPrinterName();
    EXPECT_TRUE(defaultPrinter.isEmpty() || printers.contains(defaultPrinter));
    for (const QString& printer : printers)
        for (const TrpPaper& paper : list.Papers(printer)) {
            EXPECT_FALSE(paper.Name.isEmpty());
            EXPECT_GT(paper.WidthTenths, 0);
            EXPECT_GT(paper.HeightTenths, 0);
        }
    EXPECT_TRUE(list.Papers("no such printer \x01").empty());
    EXPECT_FALSE(list.DefaultPaper("no such printer \x01"));
    EXPECT_TRUE(list.Papers(QString()).empty());
    // The report printer over the system's list starts whether a printer is installed or not.
    TrpPrinter printer(list);
    EXPECT_EQ(printer.GetDevModeCopy().has_value(), !defaultPrinter.isEmpty());
}

} // namespace
