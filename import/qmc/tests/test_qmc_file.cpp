// The older schema file: numbers and long texts, the head forms, pictures of device types, the
// placement kinds, links, validation, the bounds of counts, and the committed fixtures.

#include "QmcKit.h"

#include <gtest/gtest.h>

using qmcw::TQmcWriter;

namespace {

// Checks how old schema bytes are read back, by writing small inputs with TQmcWriter and passing
// them to the reader under test. The field, picture, placement and link tests hand the bytes to
// ReadFrom, which runs a lambda on a TQmcReader at byte 0. The lambda has to read the fields in
// the order they were written, since each read starts where the last one stopped. The validation
// functions take a whole stream, so StreamOf gives the caller an owned, rewound one. Many cases
// end with a marker text, whose correct reading proves that the step before consumed exactly its
// own bytes.
std::unique_ptr<TMemoryStream> StreamOf(const QByteArray& bytes) {
    auto stream = std::make_unique<TMemoryStream>();
    stream->WriteBuffer(bytes.constData(), bytes.size());
    stream->SetPosition(0);
    return stream;
}

// Returns whatever the callable returns, by value, because the stream and the reader are locals
// that are gone afterwards; a callable must not hand back a reference or pointer into them. An
// exception from the reader passes straight through, which is what the EXPECT_THROW checks in the
// tests rely on.
template <class TRead> auto ReadFrom(const QByteArray& bytes, TRead read) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.constData(), bytes.size());
    stream.SetPosition(0);
    TQmcReader reader(stream);
    return read(reader);
}

} // namespace

// Covers the edges of the decimal form: an empty text counts as 0 and outer spaces are dropped,
// but a text with both separators is refused whichever comes first. 1e3 is accepted while 1e999 is
// not, since it exceeds the range of a double.
TEST(QmcNumberTest, PointNumbersTakeACommaOrAPointAndNothingElse) {
    const struct {
        const char* Text;
        bool Ok;
        double Value;
    } cases[] = {{"97,5", true, 97.5}, {"97.5", true, 97.5}, {"", true, 0},         {" 12 ", true, 12},
                 {"-3,25", true, -3.25}, {"1e3", true, 1000}, {"1.000,5", false, 0}, {"1,000,5", false, 0},
                 {"abc", false, 0},      {"nan", false, 0},  {"inf", false, 0},     {"1e999", false, 0}};
    for (const auto& c : cases) {
        // Starts at -1, a value no case expects, so the empty text passes only if the call really
        // stores 0.
        double value = -1;
        EXPECT_EQ(TryParseQmcNumber(QString::fromLatin1(c.Text), value), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_DOUBLE_EQ(value, c.Value) << c.Text;
        }
    }
    // The throwing variant, on a space inside the number: unlike the outer spaces of " 12 ", it is
    // not dropped.
    EXPECT_THROW(ParseQmcNumber(QStringLiteral("12 5")), EStreamError);
}

TEST(QmcFieldTest, LongTextsJoinTheirPiecesAndShortTextsDecodeCp1252) {
    TQmcWriter w;
    w.Long(QString());
    // 39 characters, which is no multiple of ten, so the joined text must also come out right when
    // its last piece is only partly filled.
    w.Long(QStringLiteral("esattamente dieci caratteri e poi altri"));
    w.Short(QStringLiteral("Attenuazione più alta"), 25);
    // Six characters into a capacity of four: the writer keeps "abcd", and the read below expects
    // just that.
    w.Short(QStringLiteral("abcdef"), 4);
    ReadFrom(w.Bytes, [](TQmcReader& r) {
        EXPECT_EQ(r.ReadLongText(), QString());
        EXPECT_EQ(r.ReadLongText(), QStringLiteral("esattamente dieci caratteri e poi altri"));
        EXPECT_EQ(r.ReadShort(25), QStringLiteral("Attenuazione più alta"));
        EXPECT_EQ(r.ReadShort(4), QStringLiteral("abcd"));
        // Nothing may be left over: a field read one byte too short or too long would show here
        // even if its text looked right.
        EXPECT_EQ(r.BytesLeft(), 0);
        return 0;
    });
    // A length byte beyond the capacity, a count no file of this size holds, a negative count.
    QByteArray badLength("\x05" "abcd", 5);
    // The bytes are given as two adjacent literals because a hex escape takes every hex digit
    // after it; joined to "abcd", the \x05 would swallow those letters too. The result is a length
    // of 5 in a field with a capacity of 4.
    EXPECT_THROW(ReadFrom(badLength, [](TQmcReader& r) { return r.ReadShort(4); }), EStreamError);
    TQmcWriter huge;
    // A long text begins with its count of pieces. Here it promises 9999 and a single piece
    // follows.
    huge.Int(9999);
    huge.Short(QStringLiteral("a"), 10);
    EXPECT_THROW(ReadFrom(huge.Bytes, [](TQmcReader& r) { return r.ReadLongText(); }), EStreamError);
    TQmcWriter negative;
    negative.Int(-2);
    EXPECT_THROW(ReadFrom(negative.Bytes, [](TQmcReader& r) { return r.ReadCount(1); }), EStreamError);
}

TEST(QmcHeadTest, EachHeadFormIsFollowedByTheDescription) {
    // One form of the head: Head writes the bytes up to the description, and the other fields hold
    // what ReadBill must make of them.
    struct TCase {
        const char* Name;
        std::function<void(TQmcWriter&)> Head;
        int CustomProducts;
        int Articles;
        QString Note;
    };
    const TCase cases[] = {
        {"one custom product",
         [](TQmcWriter& w) {
             // The price "abc" is no number, yet the product is still counted and the file still
             // validates.
             w.OneCustomProduct(QStringLiteral("Staffa"), QStringLiteral("2"), QStringLiteral("abc"));
             w.Tag(QStringLiteral("altro"));
         },
         1, 0, QString()},
        {"an empty custom product",
         [](TQmcWriter& w) {
             // Three empty texts mean that there is no product, so the expected count is 0 and not
             // one blank entry.
             w.OneCustomProduct(QString(), QString(), QString());
             w.Tag(QStringLiteral("note"), QStringLiteral("N"));
         },
         0, 0, QStringLiteral("N")},
        {"articles and products",
         [](TQmcWriter& w) {
             // Article A has an empty quantity. That reads as 0 and does not spoil the list,
             // unlike the word "uno" further down.
             w.Additions({{QStringLiteral("A"), QString()}, {QStringLiteral("B"), QStringLiteral("2,5")}},
                         {{QStringLiteral("P"), QStringLiteral("1"), QStringLiteral("9.5")}});
             w.Tag(QStringLiteral("x"));
         },
         1, 2, QString()},
        {"a note only", [](TQmcWriter& w) { w.Tag(QStringLiteral("note"), QStringLiteral("Nota")); }, 0, 0,
         QStringLiteral("Nota")},
        {"no block", [](TQmcWriter& w) { w.Tag(QStringLiteral("QMCad1")); }, 0, 0, QString()},
    };
    for (const TCase& c : cases) {
        TQmcWriter w;
        c.Head(w);
        // The description and a count of zero device types complete the smallest head that
        // ValidateQmcFile accepts.
        w.Description(QStringLiteral("Descrizione"));
        w.Int(0);
        ReadFrom(w.Bytes, [&c](TQmcReader& r) {
            const TQmcBill bill = QmcRead::ReadBill(r);
            EXPECT_EQ(int(bill.CustomProducts.size()), c.CustomProducts) << c.Name;
            EXPECT_EQ(int(bill.Articles.size()), c.Articles) << c.Name;
            EXPECT_EQ(bill.Note, c.Note) << c.Name;
            // ReadBill has to stop exactly at the description, whichever form came before; a form
            // that consumed a byte too many or too few would garble this text.
            EXPECT_EQ(r.ReadShort(100), QStringLiteral("Descrizione")) << c.Name;
            return 0;
        });
        // The temporary stream lives until the end of the full expression, so dereferencing it
        // inside the call is fine. A reference kept beyond this line would dangle.
        EXPECT_TRUE(ValidateQmcFile(*StreamOf(w.Bytes))) << c.Name;
    }
    // A single product's numbers that do not decode are 0; those of a list spoil the file.
    TQmcWriter single;
    single.OneCustomProduct(QStringLiteral("Staffa"), QStringLiteral("2"), QStringLiteral("abc"));
    single.Tag(QStringLiteral("x"));
    ReadFrom(single.Bytes, [](TQmcReader& r) {
        const TQmcBill bill = QmcRead::ReadBill(r);
        EXPECT_EQ(bill.CustomProducts[0].Quantity, 2);
        EXPECT_EQ(bill.CustomProducts[0].Price, 0);
        return 0;
    });
    TQmcWriter list;
    list.Additions({}, {{QStringLiteral("P"), QStringLiteral("uno"), QStringLiteral("1")}});
    list.Tag(QStringLiteral("x"));
    list.Description(QString());
    list.Int(0);
    // The description and the count are sound here, so the refusal can come only from the quantity
    // "uno" in the product list.
    EXPECT_FALSE(ValidateQmcFile(*StreamOf(list.Bytes)));
}

TEST(QmcTypeTest, APictureIsSkippedToItsOffsetWhichMustLieAheadWithinTheFile) {
    // Runs with and without a picture, and the marker "dopo" must be found right after the type
    // both times.
    for (const bool picture : {false, true}) {
        TQmcWriter w;
        w.DeviceType(QStringLiteral("OLD"), QStringLiteral("NEW"), picture);
        w.Short(QStringLiteral("dopo"), 10);
        ReadFrom(w.Bytes, [picture](TQmcReader& r) {
            const TQmcType type = QmcRead::ReadDeviceType(r);
            EXPECT_EQ(type.OldCode, QStringLiteral("OLD")) << picture;
            EXPECT_EQ(type.CatalogueCode, QStringLiteral("NEW")) << picture;
            EXPECT_EQ(r.ReadShort(10), QStringLiteral("dopo")) << picture;
            return 0;
        });
    }
    const int bitmap = int(TQmcWriter::Bitmap().size());
    // Both negative shifts are larger than the bitmap itself, so the stored offset points back
    // behind the reader; 100000 points past the end of this small file. Each must throw and not
    // move the reader there.
    for (const int shift : {-(11 + bitmap + 1), -bitmap - 6, 100000}) {
        TQmcWriter w;
        w.DeviceType(QStringLiteral("OLD"), QStringLiteral("NEW"), true, shift);
        EXPECT_THROW(ReadFrom(w.Bytes, [](TQmcReader& r) { return QmcRead::ReadDeviceType(r); }), EStreamError)
            << shift;
    }
}

TEST(QmcPlacementTest, TheThreeKindsConvertTheirPlaceAndOtherKindsAreOnlyATag) {
    TQmcWriter w;
    w.Device(QStringLiteral("TAP"), 10, -20, 3, QStringLiteral("tr"), QStringLiteral("p#1"));
    w.Node(7, 8);
    w.Text(1, 2, QStringLiteral("Testo"), QStringLiteral("Arial"), 9, 5, QStringLiteral("o12"));
    w.Text(1, 2, QStringLiteral("Girato"), QStringLiteral("Arial"), 9, 0, QStringLiteral("no"), QStringLiteral("tr"), 2);
    w.Other(QStringLiteral("Linea"));
    w.Short(QStringLiteral("fine"), 10);
    ReadFrom(w.Bytes, [](TQmcReader& r) {
        const TQmcObject device = QmcRead::ReadPlacement(r);
        EXPECT_TRUE(device.Device);
        EXPECT_EQ(device.Device->CatalogueCode, QStringLiteral("TAP"));
        // Device coordinates are tripled: 10 becomes 30 and -20 becomes -60.
        EXPECT_EQ(device.Device->X, 30);
        EXPECT_EQ(device.Device->Y, -60);
        EXPECT_EQ(device.Device->Rotation, 3);
        EXPECT_EQ(device.Device->Mirror, QStringLiteral("tr"));
        EXPECT_EQ(device.Device->Parameters, QStringLiteral("p#1"));
        const TQmcObject node = QmcRead::ReadPlacement(r);
        // A node's place is tripled and moved by 15 on both axes: 7 * 3 + 15 = 36 and 8 * 3 + 15 =
        // 39.
        EXPECT_EQ(node.Node->X, 36);
        EXPECT_EQ(node.Node->Y, 39);
        const TQmcObject text = QmcRead::ReadPlacement(r);
        // For a text the shift is on X alone: 1 * 3 + 30 = 33, but 2 * 3 = 6.
        EXPECT_EQ(text.Text->X, 33);
        EXPECT_EQ(text.Text->Y, 6);
        EXPECT_EQ(text.Text->Text, QStringLiteral("Testo"));
        EXPECT_EQ(text.Text->FontName, QStringLiteral("Arial"));
        EXPECT_EQ(text.Text->FontSize, 9);
        EXPECT_EQ(text.Text->Style, 5);
        // The first text was written without a mirror or rotation argument and reads as "fa" and
        // 0; the second one passes both explicitly.
        EXPECT_EQ(text.Text->Mirror, QStringLiteral("fa"));
        EXPECT_EQ(text.Text->Rotation, 0);
        EXPECT_EQ(text.Text->Owner, QStringLiteral("o12"));
        const TQmcObject turned = QmcRead::ReadPlacement(r);
        EXPECT_EQ(turned.Text->Mirror, QStringLiteral("tr"));
        EXPECT_EQ(turned.Text->Rotation, 2);
        const TQmcObject other = QmcRead::ReadPlacement(r);
        // An unknown kind sets none of the three parts and consumes no more than its tag, so
        // "fine" follows at once.
        EXPECT_FALSE(other.Device || other.Node || other.Text);
        EXPECT_EQ(r.ReadShort(10), QStringLiteral("fine"));
        return 0;
    });
    // A missing piece, a coordinate that is no integer, one that leaves the drawing's range.
    for (const QString& fields : {QStringLiteral("5"), QStringLiteral("5||x"), QStringLiteral("5||300000000")}) {
        TQmcWriter bad;
        // Other writes just the tag, so a node can be put together by hand with a faulty field
        // text after it. 300000000 would fit a 32-bit int even when tripled, so its refusal comes
        // from the drawing's narrower range and not from overflow.
        bad.Other(QStringLiteral("Nodo"));
        bad.Long(fields);
        EXPECT_THROW(ReadFrom(bad.Bytes, [](TQmcReader& r) { return QmcRead::ReadPlacement(r); }), EStreamError)
            << fields.toStdString();
    }
}

TEST(QmcLinkTest, TheOldCableCodesAreMendedAndAnUnconnectedLinkKeepsNoEnds) {
    // The first three codes lose the "a" before the frequency. Tipo 2 and Tipo 3 also gain the
    // closing parenthesis they lack, while Tipo 4 already has one and must not get a second. Other
    // codes, such as RG6, pass unchanged.
    const struct {
        const char* Written;
        const char* Read;
    } codes[] = {{"Tipo 2 (22.5dB a 2150MHz", "Tipo 2 (22.5dB 2150MHz)"},
                 {"Tipo 3 (13.9dB a 2150MHz", "Tipo 3 (13.9dB 2150MHz)"},
                 {"Tipo 4 (10dB a 2150MHz)", "Tipo 4 (10dB 2150MHz)"},
                 {"RG6", "RG6"}};
    for (const auto& c : codes) {
        TQmcWriter w;
        w.Link(QString::fromLatin1(c.Written), QStringLiteral("7,5"), 1, 2, 3, 4);
        const TCavoQmcad1 link = ReadFrom(w.Bytes, [](TQmcReader& r) {
            TCavoQmcad1 read;
            QmcRead::ReadLink(r, read);
            return read;
        });
        EXPECT_EQ(link.Code, QString::fromLatin1(c.Read));
        EXPECT_EQ(link.Length, 7.5);
        EXPECT_EQ(std::tuple(link.StartObject, link.StartPoint, link.EndObject, link.EndPoint), std::tuple(1, 2, 3, 4));
    }
    TQmcWriter w;
    // A start object of -1 is enough to mark the link as unconnected: the other ends, 2, 3 and 4,
    // are dropped to -1 as well, and the written length 9 becomes 0.
    w.Link(QStringLiteral("RG6"), QStringLiteral("9"), -1, 2, 3, 4);
    const TCavoQmcad1 link = ReadFrom(w.Bytes, [](TQmcReader& r) {
        TCavoQmcad1 read;
        QmcRead::ReadLink(r, read);
        return read;
    });
    EXPECT_EQ(std::tuple(link.StartObject, link.StartPoint, link.EndObject, link.EndPoint),
              std::tuple(-1, -1, -1, -1));
    EXPECT_EQ(link.Length, 0);
}

TEST(QmcValidationTest, TheHeadMustBeReadableAndTheStreamIsRewound) {
    const QByteArray basic = qmckit::BasicSchema();
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        bool Valid;
    };
    TQmcWriter hugeCount;
    hugeCount.Tag(QStringLiteral("x"));
    hugeCount.Description(QString());
    hugeCount.Int(9999);
    // Validity covers the head alone: a bad integer further on still gives true, so true does not
    // promise that the whole schema can be read.
    const TCase cases[] = {{"basic", basic, true},
                           {"empty", QByteArray(), false},
                           {"cut in the head", basic.left(40), false},
                           {"types counted but cut off", basic.left(basic.indexOf("Condominio") + 100 + 5), false},
                           {"more types than the file holds", hugeCount.Bytes, false},
                           {"bad integer later", qmckit::BasicSchema(qmckit::TSpoil::BadInteger), true}};
    for (const TCase& c : cases) {
        const std::unique_ptr<TMemoryStream> stream = StreamOf(c.Bytes);
        // Starts in the middle on purpose: the basic file can pass only if validation goes back to
        // byte 0 itself. The position must be 0 afterwards for refused files too.
        stream->SetPosition(c.Bytes.size() / 2);
        EXPECT_EQ(ValidateQmcFile(*stream), c.Valid) << c.Name;
        EXPECT_EQ(stream->Position(), 0) << c.Name;
    }
}

TEST(QmcValidationTest, AHeadThatCannotBeReadIsNamedByItsPartAndByte) {
    const QByteArray basic = qmckit::BasicSchema();
    // One byte before the text lies its length byte, where the description field begins. The field
    // takes 101 bytes, that length byte and 100 for the text, so the count of types starts at
    // description + 101.
    const qsizetype description = basic.indexOf("Condominio") - 1;
    TQmcWriter hugeCount;
    hugeCount.Tag(QStringLiteral("x"));
    hugeCount.Description(QString());
    hugeCount.Int(9999);
    // An empty Problem stands for a readable head. The byte named is where the damaged part
    // begins, not where the data ran out: cutting at 40 still reports byte 0. In the last case the
    // tag takes 11 bytes and the description 101, which puts the count at 112.
    const struct {
        const char* Name;
        QByteArray Bytes;
        QString Problem;
    } cases[] = {
        {"basic", basic, QString()},
        {"empty", QByteArray(), "The bill of materials, at byte 0 of the file, is damaged"},
        {"cut in the bill", basic.left(40), "The bill of materials, at byte 0 of the file, is damaged"},
        {"cut in the description", basic.left(description + 50),
         QStringLiteral("The description, at byte %1 of the file, is damaged").arg(description)},
        {"types counted but cut off", basic.left(description + 101 + 5),
         QStringLiteral("The count of device types, at byte %1 of the file, is damaged")
             .arg(description + 101)},
        {"more types than the file holds", hugeCount.Bytes,
         "The count of device types, at byte 112 of the file, is damaged"},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<TMemoryStream> stream = StreamOf(c.Bytes);
        EXPECT_EQ(QmcHeadProblem(*stream).toStdString(), c.Problem.toStdString()) << c.Name;
        EXPECT_EQ(stream->Position(), 0) << c.Name;
    }
}

TEST(QmcFixtureTest, TheCommittedFixturesAreWhatTheWriterMakes) {
    const QString folder = QStringLiteral(ONDA_TEST_DATA);
    // Setting the variable, even to an empty value, turns the test into a generator: it overwrites
    // the fixtures and compares nothing. After an intended change to the writer, run it once this
    // way, then again without the variable to compare.
    const bool write = qEnvironmentVariableIsSet("ONDA_WRITE_QMC_FIXTURES");
    for (const auto& [name, bytes] : qmckit::Fixtures()) {
        QFile file(folder + QLatin1Char('/') + name);
        if (write) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
            file.write(bytes);
            continue;
        }
        // A fixture that cannot be opened ends the test here, so later ones go unchecked; a
        // difference in content is only recorded and the loop goes on.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(file.readAll(), bytes) << name.toStdString();
    }
}
