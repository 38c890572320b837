/*
 * Checks the text form of a GUID: 8-4-4-4-12 hexadecimal digits in braces. New texts are in upper
 * case, and the recogniser takes either case but insists on the braces. The normaliser also
 * accepts missing braces and surrounding blanks, and returns the upper-case form, or an empty
 * string for anything else.
 */
#include "Guid.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

TEST(Guid, NewTextsHaveTheRegistryFormAndDiffer) {
    const QRegularExpression shape(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    // A set keeps equal texts once, so 100 entries at the end mean that no two were the same.
    QSet<QString> seen;
    for (int i = 0; i < 100; ++i) {
        const QString guid = NewGuidText();
        EXPECT_TRUE(shape.match(guid).hasMatch()) << guid.toStdString();
        EXPECT_TRUE(IsGuidText(guid));
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 100);
}

TEST(Guid, RecognisesAndNormalises) {
    EXPECT_TRUE(IsGuidText("{0F8FAD5B-D9CB-469F-A165-70867728950E}"));
    EXPECT_TRUE(IsGuidText("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    // Among these is a text of the right length with one hyphen moved, so checking length and
    // characters alone would not be enough.
    for (const char* text :
         {"0F8FAD5B-D9CB-469F-A165-70867728950E", "{0F8FAD5B-D9CB-469F-A165-70867728950}",
          "{0F8FAD5B-D9CB-469F-A165-70867728950EE}", "{0F8FAD5BD-9CB-469F-A165-70867728950E}",
          "{0F8FAD5G-D9CB-469F-A165-70867728950E}", "(0F8FAD5B-D9CB-469F-A165-70867728950E)", ""})
        EXPECT_FALSE(IsGuidText(QString::fromLatin1(text))) << text;

    const QString normal = "{0F8FAD5B-D9CB-469F-A165-70867728950E}";
    EXPECT_EQ(NormaliseGuidText("0f8fad5b-d9cb-469f-a165-70867728950e"), normal);
    EXPECT_EQ(NormaliseGuidText(" {0f8fad5b-D9CB-469f-a165-70867728950e}\n"), normal);
    EXPECT_EQ(NormaliseGuidText("0f8fad5b"), "");
    EXPECT_EQ(NormaliseGuidText("{{0f8fad5b-d9cb-469f-a165-70867728950e}}"), "");
}
