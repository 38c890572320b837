/*
 * Checks how formats get their numbers and MIME types, then how the process clipboard and the
 * desktop one store, replace and return bytes under them. Takes are compared through
 * value_or("?"), so a missing format cannot pass for one holding empty bytes. Tests that need the
 * desktop clipboard create their own QGuiApplication on the stack, which ends with the test, so
 * the check made without an application does not find one left over.
 */
#include "QtClipboard.h"

#include "OndaError.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

TEST(Clipboard, FormatsAreNumberedByName) {
    const uint16_t devices = RegisterClipboardFormat("Ondaschema Devices");
    EXPECT_GE(devices, 0xC000);
    EXPECT_EQ(RegisterClipboardFormat("ONDASCHEMA devices"), devices); // case ignored
    const uint16_t other = RegisterClipboardFormat("QMDEditor Contact Point");
    EXPECT_NE(other, devices);
    // The spelling registered first is the one kept, although the second registration wrote it in
    // another case.
    EXPECT_EQ(ClipboardFormatName(devices), "Ondaschema Devices");
    // The type is a fixed prefix plus the name in lower case, with its space turned into a hyphen.
    EXPECT_EQ(ClipboardMimeType(devices), "application/x-ondaschema-ondaschema-devices");
    EXPECT_EQ(ClipboardFormatName(1), QString());
    EXPECT_THROW(RegisterClipboardFormat(QString()), EOndaError);
}

TEST(Clipboard, ProcessClipboardKeepsOneFormat) {
    TMemoryClipboard c;
    const uint16_t a = RegisterClipboardFormat("A format");
    const uint16_t b = RegisterClipboardFormat("B format");
    EXPECT_FALSE(c.Take(a));
    EXPECT_TRUE(c.Put(a, "xyz"));
    EXPECT_EQ(c.Take(a).value_or("?"), QByteArray("xyz"));
    EXPECT_FALSE(c.Take(b));
    c.Put(b, QByteArray()); // putting empties what was there
    EXPECT_FALSE(c.Take(a));
    // Empty bytes still count as a format that was put: the result is an empty array, not "?".
    EXPECT_EQ(c.Take(b).value_or("?"), QByteArray());
}

TEST(Clipboard, DesktopClipboardNeedsAnApplication) {
    TQtClipboard c;
    const uint16_t f = RegisterClipboardFormat("Ondaschema Devices");
    EXPECT_FALSE(c.Put(f, "x")); // no QGuiApplication yet: nothing is put
    EXPECT_FALSE(c.Take(f));

    // QGuiApplication takes argc by reference and keeps using argv, so both are declared before it
    // and outlive it.
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv); // the offscreen platform in tests
    // The length is given because the data holds a zero byte: 3 bytes plus the 5 of " tail" make
    // 8, while a constructor without it would stop after the first byte.
    const QByteArray bytes("\x01\x00\xFF tail", 8);
    ASSERT_TRUE(c.Put(f, bytes));
    EXPECT_EQ(c.Take(f).value_or("?"), bytes);
    EXPECT_FALSE(c.Take(RegisterClipboardFormat("Something else")));
}

TEST(Clipboard, PicturesForOtherProgramsTravelUnderTheirCommonTypes) {
    EXPECT_EQ(ClipboardMimeType(EmfClipboardFormat()), "image/emf");
    EXPECT_EQ(ClipboardMimeType(PngClipboardFormat()), "image/png");
    EXPECT_NE(EmfClipboardFormat(), PngClipboardFormat());
}

// Several formats go on at once and each is told and taken; the next put replaces them all.
// The same holds for the process clipboard and the desktop one.
TEST(Clipboard, SeveralFormatsAtOnce) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    TMemoryClipboard memory;
    TQtClipboard desktop;
    const uint16_t figures = RegisterClipboardFormat("ZazivUza Figure");
    const uint16_t emf = EmfClipboardFormat(), png = PngClipboardFormat();
    // Both clipboards run through the base class, so one body holds them to the same behaviour.
    for (TClipboard* c : std::initializer_list<TClipboard*>{&memory, &desktop}) {
        ASSERT_TRUE(c->PutAll({{figures, "records"}, {emf, "emf bytes"}, {png, "png bytes"}}));
        EXPECT_TRUE(c->Has(figures));
        EXPECT_TRUE(c->Has(emf));
        EXPECT_TRUE(c->Has(png));
        EXPECT_EQ(c->Take(figures).value_or("?"), QByteArray("records"));
        EXPECT_EQ(c->Take(emf).value_or("?"), QByteArray("emf bytes"));
        EXPECT_EQ(c->Take(png).value_or("?"), QByteArray("png bytes"));
        // Putting a format that was already there must also drop the other two, not just overwrite
        // its own bytes.
        ASSERT_TRUE(c->Put(emf, "only a picture"));
        EXPECT_FALSE(c->Has(figures));
        EXPECT_FALSE(c->Has(png));
        EXPECT_EQ(c->Take(emf).value_or("?"), QByteArray("only a picture"));
    }
}
