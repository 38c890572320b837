// "ondatool calc" run as a process over the shipped catalogue: the example networks of
// data/networks calculated with their key figures, the printed outlet table, descriptions that
// are refused with a message naming the fault, networks whose calculation fails, and networks
// saved as project files that open, calculate alike and save again unchanged.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace {

// Runs the built tool as a child process and judges it by its exit code, its two outputs and the
// files it saves. Network descriptions are handled as JSON: ReadJson loads one, a function made by
// ChangeIn, ChangeSheet, Set or CustomLimits edits it, and the fixture writes it to a temporary
// folder and calculates it. Results parses the printed JSON, and Port, Channel and Level pick
// single figures from it. Unchanged examples go through ExampleJson, which keeps one run per
// network. Expected levels are worked out from catalogue losses, so a change to the shipped
// catalogue or the example networks can move them.
const QString NetworksDir = QStringLiteral(ONDA_NETWORKS_DIR);

// The outputs stay raw bytes: the JSON parser takes them as they are, and tests that compare text
// decode them as UTF-8 themselves.
struct TRun {
    // Stays -1 for a process that crashed, a value that none of the expected codes 0, 1 and 2 can
    // be mistaken for.
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

// Blocks until the tool ends. The child inherits the test's environment, and the two inserts
// replace any values already set there, so a developer's own data folder does not leak into the
// results.
TRun RunTool(const QStringList& args, const QString& dataDir = QStringLiteral(ONDATOOL_DATA_DIR)) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ONDASCHEMA_DATA"), dataDir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ONDATOOL_PATH), args);
    // False when the tool could not be started or was still running after 60 seconds. The
    // expectation records the failure and goes on, so whatever was printed so far still reaches
    // the caller.
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

QString Network(const char* name) {
    return QDir(NetworksDir).filePath(QString::fromLatin1(name));
}

// calc --json over an example network, run once for all the tests that read its results.
const TRun& ExampleJson(const char* name) {
    // Lives as long as the test process. The key is a string, so names are compared by their text
    // and not by pointer. References into a std::map survive later insertions, which lets callers
    // hold the returned run while other networks are added.
    static std::map<std::string, TRun> runs;
    auto known = runs.find(name);
    // The tool is started only for a name not yet in the map; a failed run is kept as well, so
    // each test reading it must check the exit code itself.
    if (known == runs.end())
        known = runs.emplace(name, RunTool({QStringLiteral("calc"), Network(name), QStringLiteral("--json")}))
                    .first;
    return known->second;
}

// An unreadable file is recorded as a failure, and parsing then yields an empty object. Damaged
// JSON also comes back as an empty object, without a failure of its own.
QJsonObject ReadJson(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The results of calc --json; fails the test when the output is no JSON object.
QJsonObject Results(const TRun& run) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.Out, &error);
    // The message shows the tool's error output, since a command that was refused explains itself
    // there and leaves nothing to parse.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.Err.toStdString();
    return document.object();
}

// A port of the results by "DEVICE.PORT".
QJsonObject Port(const QJsonObject& results, const QString& name) {
    // Splits at the first point: "OUT1.2" gives the id "OUT1" and the port number 2. Ports are
    // numbered from 1, so number 2 is element 1 of the device's array.
    const QString id = name.section(QLatin1Char('.'), 0, 0);
    const int number = name.section(QLatin1Char('.'), 1).toInt();
    // Searches the sheets in order and returns from the first device with the id. A number beyond
    // the device's ports gives an empty object, whose values read as 0, false or an empty string.
    for (const QJsonValue& sheet : results.value(QStringLiteral("sheets")).toArray())
        for (const QJsonValue& device : sheet.toObject().value(QStringLiteral("devices")).toArray())
            if (device.toObject().value(QStringLiteral("id")).toString() == id)
                return device.toObject().value(QStringLiteral("ports")).toArray().at(number - 1).toObject();
    // A missing device fails the test but does not stop it: the function returns a value, so no
    // ASSERT can be used here, and the caller goes on with an empty object.
    ADD_FAILURE() << "no port " << name.toStdString();
    return {};
}

// Matches by name alone, without the channel plan, and takes the first hit. As in Port, a miss is
// recorded and an empty object returned.
QJsonObject Channel(const QJsonObject& port, const QString& name) {
    for (const QJsonValue& channel : port.value(QStringLiteral("channels")).toArray())
        if (channel.toObject().value(QStringLiteral("name")).toString() == name) return channel.toObject();
    ADD_FAILURE() << "no channel " << name.toStdString();
    return {};
}

// A port or channel that is not found reads as level 0, but the failure has by then been recorded
// by Port or Channel.
double Level(const QJsonObject& results, const char* port, const char* channel) {
    return Channel(Port(results, QString::fromLatin1(port)), QString::fromLatin1(channel))
        .value(QStringLiteral("level"))
        .toDouble();
}

// Keeps the order in which the messages were given, because the tests compare whole sequences: 180
// followed by 65 differs from 65 followed by 180.
std::vector<int> MessageNumbers(const QJsonObject& results) {
    std::vector<int> numbers;
    for (const QJsonValue& m : results.value(QStringLiteral("messages")).toArray())
        numbers.push_back(m.toObject().value(QStringLiteral("number")).toInt());
    return numbers;
}

// The device each message is about ("" for none).
QStringList MessageDevices(const QJsonObject& results) {
    // Runs in step with MessageNumbers: entry i of both lists belongs to the same message, and a
    // message without a device still takes its place as an empty string.
    QStringList devices;
    for (const QJsonValue& m : results.value(QStringLiteral("messages")).toArray())
        devices.append(m.toObject().value(QStringLiteral("device")).toString());
    return devices;
}

// The calculation failed at the device ("" for none) in that pass and sweep.
void ExpectFailure(const QJsonObject& results, const QString& device, int pass, int sweep) {
    const QJsonValue failure = results.value(QStringLiteral("failure"));
    // ASSERT leaves this helper only, not the test that called it; the checks below would
    // otherwise read fields from a null value.
    ASSERT_TRUE(failure.isObject());
    EXPECT_EQ(failure[QStringLiteral("device")].toString(), device);
    EXPECT_EQ(failure[QStringLiteral("pass")].toInt(), pass);
    // The name must agree with the number: pass 1 is the connection check, and any other pass is
    // expected to be called the computation.
    EXPECT_EQ(failure[QStringLiteral("passName")].toString(),
              pass == 1 ? QStringLiteral("connection check") : QStringLiteral("computation"));
    EXPECT_EQ(failure[QStringLiteral("sweep")].toInt(), sweep);
}

// The loss of the catalogue's 5 mm coax (CAV-5) in dB per 100 m at 471.25 MHz: 17.9 at 470 and
// 24.3 at 862, interpolated.
constexpr double Coax5At471 = 17.9 + 1.25 / 392 * 6.4;

// ---- the example networks --------------------------------------------------------------------

// Every port counts for the worst state (sources and amplifier outputs lie far above an
// outlet's window); every user outlet of the examples lies within the limits.
TEST(OndatoolCalc, CalculatesEveryExampleNetworkWithEveryOutletCorrect) {
    for (const char* name : {"house.json", "riser.json", "two-sheets.json", "optical.json"}) {
        SCOPED_TRACE(name);
        const TRun& run = ExampleJson(name);
        // Ends the whole test at the first network that does not calculate, as the checks after it
        // need a complete JSON output.
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        const QJsonObject results = Results(run);
        EXPECT_TRUE(results.value(QStringLiteral("calculated")).toBool());
        // The key has to be there with the value null: for a missing key isNull() is false, so
        // leaving the field out would fail here too.
        EXPECT_TRUE(results.value(QStringLiteral("failure")).isNull());
        EXPECT_TRUE(MessageNumbers(results).empty());
        EXPECT_EQ(results.value(QStringLiteral("name")).toString(),
                  ReadJson(Network(name)).value(QStringLiteral("name")).toString());
        int outlets = 0;
        for (const QJsonValue& sheet : results.value(QStringLiteral("sheets")).toArray())
            for (const QJsonValue& device : sheet.toObject().value(QStringLiteral("devices")).toArray()) {
                // Asked of each device, not just of those with outlets: a device the calculation
                // passed by would show up here.
                EXPECT_TRUE(device.toObject().value(QStringLiteral("hasResults")).toBool());
                for (const QJsonValue& port : device.toObject().value(QStringLiteral("ports")).toArray()) {
                    // Ports in other roles may lie above an outlet's window in a correct network,
                    // so their state is not looked at.
                    if (port.toObject().value(QStringLiteral("role")).toString() != QLatin1String("outlet"))
                        continue;
                    ++outlets;
                    EXPECT_TRUE(port.toObject().value(QStringLiteral("calculated")).toBool());
                    EXPECT_EQ(port.toObject().value(QStringLiteral("status")).toString(),
                              QStringLiteral("correct (green)"));
                }
            }
        // Guards against a loop that checks nothing: were the roles or the arrays missing from the
        // output, no outlet would be found and the expectations above would never run.
        EXPECT_GE(outlets, 4);
    }
}

TEST(OndatoolCalc, KeyFiguresOfTheExampleNetworks) {
    // Uses EXPECT because a lambda that returns a value cannot contain an ASSERT; the name in the
    // message tells which network failed.
    const auto calc = [](const char* name) {
        const TRun& run = ExampleJson(name);
        EXPECT_EQ(run.ExitCode, 0) << name << ": " << run.Err.toStdString();
        return Results(run);
    };

    // The house: E21 leaves the head end at 85 dBuV with C/N 52 and meets 15 m of coax, the
    // 2-way splitter (3.8 dB at 470, 4.0 at 862), 8 m of coax, the tap's 10 dB branch (10.0,
    // 10.5), 4 m of coax and the terminal outlet (1.0, 1.3).
    const QJsonObject house = calc("house.json");
    // Linear interpolation between the two catalogue points: 471.25 lies 1.25 MHz above 470, the
    // points are 392 MHz apart and the loss rises by 0.2 dB, which gives about 3.8006 dB. The next
    // two lines do the same for the branch and the outlet.
    const double splitter = 3.8 + 1.25 / 392 * 0.2;
    const double branch = 10.0 + 1.25 / 392 * 0.5;
    const double outlet = 1.0 + 1.25 / 392 * 0.3;
    // The three cable lengths add up to 27 m, or 4.839 dB at 17.920 dB per 100 m. With 3.801,
    // 10.002 and 1.001 dB for the three devices, 85 falls to about 65.358 dBuV.
    const double atOutlet = 85 - Coax5At471 * (15 + 8 + 4) / 100 - splitter - branch - outlet;
    const QJsonObject e21 = Channel(Port(house, QStringLiteral("OUT1.2")), QStringLiteral("E21"));
    EXPECT_NEAR(e21.value(QStringLiteral("level")).toDouble(), atOutlet, 1e-6);
    // Passive parts weaken signal and noise alike, so the noise stays 52 dB below the level, at
    // about 13.36 dBuV here, and the C/N checked next is still the head end's.
    EXPECT_NEAR(e21.value(QStringLiteral("noise")).toDouble(), atOutlet - 52, 1e-6);
    EXPECT_NEAR(e21.value(QStringLiteral("cn")).toDouble(), 52, 1e-9);
    // The levels depend on this frequency: the interpolated losses above hold for 471.25 MHz and
    // for no other point of the channel.
    EXPECT_DOUBLE_EQ(e21.value(QStringLiteral("calcFrequency")).toDouble(), 471.25);
    const QJsonObject head = Port(house, QStringLiteral("HE.1"));
    EXPECT_EQ(head.value(QStringLiteral("csoTV")).toDouble(), 65);
    EXPECT_EQ(head.value(QStringLiteral("ctbSat")).toDouble(), 46);
    EXPECT_EQ(Port(house, QStringLiteral("OUT1.2")).value(QStringLiteral("csoSat")).toDouble(), 48)
        << "a passive network carries the source's figures";
    EXPECT_EQ(Port(house, QStringLiteral("OUT1.2")).value(QStringLiteral("channels")).toArray().size(), 6);

    // The riser's amplifier: gain 33 with a tilt of 6 dB across 47-862 MHz, so E21 at 471.25 MHz
    // gains 33 - 6 + 6 x (471.25 - 47) / 815; its test output lies 20 dB below the main output.
    const QJsonObject riser = calc("riser.json");
    // The slope raises the gain from 27 dB at 47 MHz to 33 dB at 862 MHz; 471.25 MHz lies 424.25
    // of the 815 MHz up, so the expected gain is about 30.123 dB.
    const double gain = 27 + 6 * (471.25 - 47) / 815;
    // Taking output minus input leaves the level arriving from the antenna out of the sum, so the
    // check rests on the amplifier alone.
    EXPECT_NEAR(Level(riser, "AMP.2", "E21") - Level(riser, "AMP.1", "E21"), gain, 1e-6);
    EXPECT_NEAR(Level(riser, "AMP.2", "E21") - Level(riser, "AMP.3", "E21"), 20, 1e-6);
    EXPECT_LT(Port(riser, QStringLiteral("AMP.2")).value(QStringLiteral("ctbTV")).toDouble(), 64)
        << "the amplifier adds its own intermodulation";

    // Two sheets: the link pair delivers on the second sheet what reaches it on the first; the
    // comb pair carries each single input over 30 m of 2-conductor cable to its outlet; the
    // modulator's channel E12 joins the antenna's.
    const QJsonObject two = calc("two-sheets.json");
    for (const char* channel : {"E12", "E21", "E37", "IF1", "IF3"}) {
        SCOPED_TRACE(channel);
        // The link may not add any loss, so both ends must agree to within rounding of a double,
        // tighter than the 1e-6 allowed where interpolated losses enter.
        EXPECT_DOUBLE_EQ(Level(two, "LFROM.1", channel), Level(two, "LTO.1", channel));
    }
    // 30 m at 17.920 dB per 100 m is about 5.376 dB. Both conductors are checked, because each
    // carries its own input and the two must not be mixed up or summed.
    EXPECT_NEAR(Level(two, "COMB1.1", "E21") - Level(two, "COMB2.1", "E21"), Coax5At471 * 30 / 100, 1e-6);
    EXPECT_NEAR(Level(two, "COMB1.2", "E21") - Level(two, "COMB2.2", "E21"), Coax5At471 * 30 / 100, 1e-6);
    // Port 2 is the modulator's output; 80 dBuV and a C/N of 52 must come out exactly, with no
    // cable or device yet in between.
    const QJsonObject generated = Channel(Port(two, QStringLiteral("MOD.2")), QStringLiteral("E12"));
    EXPECT_EQ(generated.value(QStringLiteral("level")).toDouble(), 80);
    EXPECT_EQ(generated.value(QStringLiteral("cn")).toDouble(), 52);

    // The optical chain: the transmitter's optical output at 0 dBm, 0.7 dB less after 2 km of
    // fibre of 0.07 dB per 100 m (halved: the table holds electrical dB); the receivers put the
    // satellite channels of their LNB beside the terrestrial ones.
    const QJsonObject optical = calc("optical.json");
    const QJsonObject tx = Port(optical, QStringLiteral("TX.2")).value(QStringLiteral("optical")).toObject();
    EXPECT_TRUE(tx.value(QStringLiteral("isOptical")).toBool());
    EXPECT_EQ(tx.value(QStringLiteral("opticalPower")).toDouble(), 0);
    const QJsonObject split =
        Port(optical, QStringLiteral("SPLIT.1")).value(QStringLiteral("optical")).toObject();
    EXPECT_TRUE(split.value(QStringLiteral("isOptical")).toBool());
    // 2 km are 20 lengths of 100 m; 20 x 0.07 is 1.4 electrical dB, which is 0.7 dB of optical
    // power below the transmitter's 0 dBm.
    EXPECT_NEAR(split.value(QStringLiteral("opticalPower")).toDouble(), -0.7, 1e-9);
    // Channel levels are followed across the change of medium as well: 10 dB between the
    // transmitter's input and its output, 20 dB between the first receiver's optical input and its
    // output.
    EXPECT_NEAR(Level(optical, "TX.2", "E21") - Level(optical, "TX.1", "E21"), 10, 1e-9);
    EXPECT_NEAR(Level(optical, "RX1.2", "E21") - Level(optical, "RX1.1", "E21"), 20, 1e-9);
    // The bound of 47 is the figure that the refusal table below shows as LevelMinQPSK. IF1 and
    // IF4 are read behind different receivers, so both branches are covered.
    EXPECT_GT(Level(optical, "E1.2", "IF1"), 47);
    EXPECT_GT(Level(optical, "E2.2", "IF4"), 47);
    const double rxCn = Channel(Port(optical, QStringLiteral("RX1.2")), QStringLiteral("E21"))
                            .value(QStringLiteral("cn"))
                            .toDouble();
    EXPECT_LT(rxCn, 48) << "the receiver's own noise adds to the channel's";
}

TEST(OndatoolCalc, PrintsTheOutletTableAndTheTestPoints) {
    // Run without --json, so this goes past the cached runs of ExampleJson and reads the printed
    // form.
    const TRun run = RunTool({QStringLiteral("calc"), Network("house.json")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QString out = QString::fromUtf8(run.Out);
    // The worst state is "too high", yet the exit code above is 0: levels outside their limits are
    // a result of the calculation, not a failure of the command.
    EXPECT_TRUE(out.startsWith(QStringLiteral(
        "Network 'Casa TV+SAT': 1 sheet, 8 devices, 7 cables; calculated; worst outlet state: too high\n")))
        << out.toStdString();
    // The head end's own port is too high for an outlet, and every port counts. One row per user
    // outlet: sheet, port, article, state, TV and satellite ranges, lowest C/N.
    const QStringList lines = out.split(QLatin1Char('\n'));
    // Looks for the row by its start and by the port name with a space on both sides, so that a
    // longer name beginning with OUT1.2 would not match.
    const auto row = std::find_if(lines.begin(), lines.end(), [](const QString& l) {
        return l.startsWith(QLatin1String("  Casa ")) && l.contains(QLatin1String(" OUT1.2 "));
    });
    ASSERT_NE(row, lines.end()) << out.toStdString();
    EXPECT_TRUE(row->contains(QLatin1String("Presa terminale PT")));
    EXPECT_TRUE(row->contains(QLatin1String("correct (green)")));
    // The upper figure is the E21 level of about 65.358 dBuV that KeyFiguresOfTheExampleNetworks
    // works out, rounded to two decimals.
    EXPECT_TRUE(row->contains(QLatin1String("58.72-65.36"))) << row->toStdString();
    // The two spaces after the sheet name pick out the rows of the table; there must be one for
    // each of the four user outlets and none for the other ports.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const QString& l) { return l.startsWith(QLatin1String("  Casa  ")); }),
              4);
    EXPECT_TRUE(out.contains(QStringLiteral("#5 OUT1 Presa terminale PT (TDerivatore)\n  port 1 input: ")));
    // Accepts a comma or a point as the decimal sign, and matches the unit's micro sign with \S+
    // rather than spelling it out. The satellite range is left open, down to a missing value.
    EXPECT_TRUE(out.contains(QRegularExpression(
        QStringLiteral("\nTest points:\n  OUT1\\.2: Soggiorno \\| TV [0-9]+[.,][0-9]{2}-65[.,]36 dB\\S+V \\| "
                       "Sat [0-9.,-]+ dB\\S+V\n"))))
        << out.toStdString();
    // A calculation without messages leaves the heading out altogether and does not print an empty
    // list under it.
    EXPECT_FALSE(out.contains(QStringLiteral("Messages:")));
}

// ---- refused descriptions --------------------------------------------------------------------

class OndatoolCalcRefusal : public testing::Test {
protected:
    // calc over house.json changed by change, written to a file of the temporary folder.
    TRun RunChanged(const char* network, const std::function<void(QJsonObject& root)>& change) {
        // Reads the example afresh for each call, so a change made for one case cannot carry over
        // into the next.
        QJsonObject root = ReadJson(Network(network));
        change(root);
        return RunText(QJsonDocument(root).toJson());
    }
    TRun RunText(const QByteArray& text) {
        // The same path serves each call within a test, the newer text replacing the older. Its
        // name appears in the tool's error messages, which DamagedFilesAndWrongUsage relies on.
        const QString path = FDir.filePath(QStringLiteral("network.json"));
        QFile file(path);
        // Truncate matters when a shorter text follows a longer one: the tail of the old file
        // would otherwise remain and damage the JSON.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        // Closing writes out the buffered bytes; the child process started on the next line could
        // otherwise find the file empty or cut short.
        file.close();
        return RunTool({QStringLiteral("calc"), path, QStringLiteral("--json")});
    }
    // A new fixture object is made for each test, so each has its own folder, deleted with all its
    // files when the test ends.
    QTemporaryDir FDir;
};

// Changes element index of the list key of the first sheet (or of the sheet given).
std::function<void(QJsonObject&)> ChangeIn(const char* key, int index,
                                           const std::function<void(QJsonObject&)>& change, int sheet = 0) {
    // Qt's JSON getters return copies, so changing an element does not touch the root. The lambda
    // therefore unpacks root, sheet, list and element, changes the innermost, and puts each level
    // back in reverse order. It captures by value, since it runs after ChangeIn has returned; the
    // index counts from 0 whereas the tool's messages count cables from 1.
    return [=](QJsonObject& root) {
        QJsonArray sheets = root.value(QStringLiteral("sheets")).toArray();
        QJsonObject s = sheets.at(sheet).toObject();
        QJsonArray list = s.value(QLatin1String(key)).toArray();
        QJsonObject element = list.at(index).toObject();
        change(element);
        list[index] = element;
        s.insert(QLatin1String(key), list);
        sheets[sheet] = s;
        root.insert(QStringLiteral("sheets"), sheets);
    };
}

std::function<void(QJsonObject&)> Set(const char* key, const QJsonValue& value) {
    // Works on whatever object it is handed, be it the root, a sheet, a device or a cable. An
    // existing value is replaced whole: setting "settings" drops the settings the example had, it
    // does not merge with them.
    return [=](QJsonObject& o) { o.insert(QLatin1String(key), value); };
}

// Changes the sheet itself (the first, or the one given).
std::function<void(QJsonObject&)> ChangeSheet(const std::function<void(QJsonObject&)>& change,
                                              int sheet = 0) {
    // Copies out and writes back as ChangeIn does, one level less deep: the change gets the sheet
    // object itself, for fields such as "frozen".
    return [=](QJsonObject& root) {
        QJsonArray sheets = root.value(QStringLiteral("sheets")).toArray();
        QJsonObject s = sheets.at(sheet).toObject();
        change(s);
        sheets[sheet] = s;
        root.insert(QStringLiteral("sheets"), sheets);
    };
}

// The custom limits in force, with the values given.
std::function<void(QJsonObject&)> CustomLimits(const QJsonObject& values) {
    return [=](QJsonObject& root) {
        // Both fields are set together because customLimits without the limits "custom" is itself
        // refused, as one of the cases below checks.
        root.insert(QStringLiteral("limits"), QStringLiteral("custom"));
        root.insert(QStringLiteral("customLimits"), values);
    };
}

// The riser's antenna with one channel.
std::function<void(QJsonObject&)> AntennaChannel(const QJsonObject& channel) {
    const QJsonObject list{{"Channels", QJsonArray{channel}}};
    // Device 0 of riser.json is the antenna 'ANT'. The list replaces its source channels, so the
    // channel given is the only one and messages call it channel 1.
    return ChangeIn("devices", 0, Set("settings", QJsonObject{{"SourceChannels", list}}));
}

TEST_F(OndatoolCalcRefusal, NamesWhatIsWrongAndExitsWithOne) {
    // Message needs to be only a part of the error text, so a case can give the whole path from
    // the sheet down to the field or just the end that names the fault.
    struct TCase {
        const char* Network;
        std::function<void(QJsonObject&)> Change;
        const char* Message;
    } cases[] = {
        {"house.json", ChangeIn("devices", 2, Set("code", "DER-999")),
         "sheet 'Casa': device 'TAP': no article 'DER-999' in the libraries"},
        {"house.json", ChangeIn("devices", 2, Set("library", "{00000000-0000-0000-0000-000000000000}")),
         "no article 'DER-210' in the library {00000000-0000-0000-0000-000000000000}"},
        {"house.json", ChangeIn("cables", 3, Set("from", "TAP.9")),
         "sheet 'Casa': cable 4: 'TAP.9': the device 'TAP' has ports 1 to 4"},
        {"house.json", ChangeIn("cables", 3, Set("from", "TAP")), "cable 4: from 'TAP' is not DEVICE.PORT"},
        {"house.json", ChangeIn("cables", 3, Set("to", "NOWHERE.1")), "cable 4: no device 'NOWHERE'"},
        {"house.json", ChangeIn("cables", 3, Set("from", "TAP.3")),
         "cable 5 (TAP.3 - OUT2.1): port 3 of 'TAP' already has a cable"},
        {"house.json", ChangeIn("cables", 3, Set("code", "FIB-1")),
         "the article 'FIB-1' (TFibraOttica, 1 conductors) does not fit the ports, which take "
         "TCavoCoassiale"},
        {"house.json", ChangeIn("cables", 3, Set("code", "CAVM-4")), "does not fit the ports"},
        {"house.json", ChangeIn("cables", 3, Set("to", "SPL.2")), "cable 4 (TAP.2 - SPL.2): "},
        {"house.json", ChangeIn("cables", 3, Set("length", -1)), "the length -1 m is not from 0 to 100000"},
        {"house.json", ChangeIn("devices", 3, Set("id", "TAP")),
         "sheet 'Casa': device 'TAP': another device has this id"},
        {"house.json", ChangeIn("devices", 3, Set("colour", "red")), "device 'END': unknown field 'colour'"},
        {"house.json", ChangeIn("devices", 3, Set("at", QJsonArray{2900, 100})),
         "does not lie on the sheet's page"},
        {"house.json", ChangeIn("devices", 3, Set("turns", 4)), "turns is not a whole number from 0 to 3"},
        {"house.json", ChangeIn("devices", 3, Set("settings", QJsonObject{{"GainSet", 3}})),
         "device 'END': settings: unknown field 'GainSet'"},
        {"house.json", ChangeIn("devices", 1, Set("settings", QJsonObject{{"NormalDirection", false}})),
         "device 'SPL': settings: the article may not be used reversed"},
        {"house.json", ChangeIn("testPoints", 0, Set("port", "OUT2.2")),
         "sheet 'Casa': test point 'Studio': the port OUT2.2 already has a test point"},
        {"riser.json",
         ChangeIn("devices", 1,
                  Set("settings", QJsonObject{{"Stages", QJsonArray{QJsonObject{{"GainSet", 40}}}}})),
         "device 'AMP': settings: stage 1: GainSet 40 lies outside the article's window 15 to 35"},
        {"riser.json",
         ChangeIn("devices", 1,
                  Set("settings", QJsonObject{{"Stages", QJsonArray{QJsonObject{{"GainStep1In", true}}}}})),
         "stage 1: the stage has no step GainStep1"},
        {"riser.json", ChangeIn("devices", 1, Set("settings", QJsonObject{{"Stages", QJsonArray{}}})),
         "Stages lists 0 stages; the article has 1"},
        {"riser.json",
         AntennaChannel({{"PlanName", "Test QM"},
                         {"Name", "IF1"},
                         {"ModulationType", "QPSK"},
                         {"Level", 80},
                         {"CN", 15}}),
         "device 'ANT': settings: SourceChannels: channel 1: the channel 'IF1' (968 MHz) lies outside the "
         "source's bands"},
        {"riser.json",
         AntennaChannel({{"PlanName", "Test QM"}, {"Name", "E21"}, {"ModulationType", "PAL"}, {"Level", 70}}),
         "channel 1: CN or Noise is missing"},
        {"riser.json",
         AntennaChannel({{"PlanName", "Test QM"},
                         {"Name", "E99"},
                         {"ModulationType", "PAL"},
                         {"Level", 70},
                         {"CN", 40}}),
         "the plan 'Test QM' has no channel 'E99'"},
        {"riser.json",
         AntennaChannel({{"Name", "X"},
                         {"LowerEdge", 600},
                         {"UpperEdge", 608},
                         {"ModulationType", "DVB"},
                         {"Level", 70},
                         {"CN", 40}}),
         "unknown modulation 'DVB' (PAL, NTSC, SECAM, COFDM, QAM, Sat.An., QPSK)"},
        {"riser.json",
         AntennaChannel({{"Name", "X"},
                         {"LowerEdge", 608},
                         {"UpperEdge", 600},
                         {"ModulationType", "PAL"},
                         {"Level", 70},
                         {"CN", 40}}),
         "the channel's edges 608 and 600 MHz are not a band above 40 MHz"},
        {"two-sheets.json", ChangeIn("devices", 1, Set("settings", QJsonObject{{"OutputSet", 120}})),
         "device 'MOD': settings: OutputSet 120 lies outside the article's window 80 to 100"},
        {"two-sheets.json", ChangeIn("devices", 1, Set("settings", QJsonObject{{"GainSet", 10}})),
         "GainSet belongs to a modulator with adjustable gain (mode 0)"},
        {"two-sheets.json",
         ChangeIn("devices", 1,
                  Set("settings", QJsonObject{{"OutputChannel", QJsonObject{{"PlanName", "Test QM"},
                                                                            {"Name", "IF1"},
                                                                            {"ModulationType", "PAL"}}}})),
         "OutputChannel 'IF1' (968 MHz) lies outside the article's window 47 to 862 MHz"},
        {"two-sheets.json", ChangeIn("devices", 0, Set("settings", QJsonObject{{"LinkName", ""}}), 1),
         "sheet 'Scala B': device 'LFROM': settings: LinkName is empty"},
        {"two-sheets.json",
         ChangeIn("devices", 0,
                  Set("settings", QJsonObject{{"LinkName", "Scala B"}, {"PartnerName", "Scala B"}}), 1),
         "sheet 'Scala B': device 'LFROM': settings: another link is named 'Scala B'"},
        {"two-sheets.json", ChangeIn("devices", 7, Set("settings", QJsonObject{{"ConductorCount", 21}})),
         "device 'COMB1': settings: ConductorCount is not a whole number from 2 to 20"},
        {"two-sheets.json", ChangeIn("cables", 0, Set("to", "LFROM.1")),
         "the device 'LFROM' is on another sheet"},
        {"house.json", [](QJsonObject& root) { root.insert(QStringLiteral("sheets"), QJsonArray()); },
         "the network has no sheet"},
        {"house.json", [](QJsonObject& root) { root.insert(QStringLiteral("sheet"), QJsonArray()); },
         "unknown field 'sheet'"},
        {"house.json", Set("limits", "EN50083"),
         "limits 'EN50083' is none of 'EN 50083-7', 'recommended', 'custom'"},
        {"house.json", Set("customLimits", QJsonObject{{"LevelMinPAL", 60}}),
         "customLimits are given only with the limits 'custom'"},
        {"house.json", CustomLimits({{"LevelMinPALX", 60}}), "customLimits: unknown field 'LevelMinPALX'"},
        {"house.json", CustomLimits({{"LevelMinPAL", "60"}}), "customLimits: LevelMinPAL is not a number"},
        {"house.json", CustomLimits({{"LevelMinPAL", 80}}),
         "customLimits: LevelMinPAL 80 lies above LevelMaxPAL 74"},
        {"house.json", CustomLimits({{"LevelMaxQPSK", 40}}), "LevelMinQPSK 47 lies above LevelMaxQPSK 40"},
        {"house.json", Set("onlyOutlets", "yes"), "onlyOutlets is not true or false"},
        {"house.json", Set("qualityColouring", 1), "qualityColouring is not true or false"},
        {"house.json", ChangeSheet(Set("frozen", "yes")), "sheet 'Casa': frozen is not true or false"},
        {"house.json", ChangeIn("cables", 3, Set("length", "ten")), "cable 4: length is not a number"},
        {"house.json", ChangeIn("cables", 3, Set("valid", "no")), "cable 4: valid is not true or false"},
        // Values no form of the program takes, and more bends than a cable may pass.
        {"riser.json",
         AntennaChannel({{"PlanName", "Test QM"},
                         {"Name", "E21"},
                         {"ModulationType", "PAL"},
                         {"Level", 1e308},
                         {"CN", 40}}),
         "channel 1: Level 1e+308 is not from -50 to 150 dBuV"},
        {"riser.json",
         AntennaChannel({{"PlanName", "Test QM"},
                         {"Name", "E21"},
                         {"ModulationType", "PAL"},
                         {"Level", 80},
                         {"CN", -1e308}}),
         "channel 1: CN -1e+308 is not from 0 to 150 dB"},
        {"riser.json",
         AntennaChannel({{"PlanName", "Test QM"},
                         {"Name", "E21"},
                         {"ModulationType", "PAL"},
                         {"Level", 80},
                         {"Noise", 1e308}}),
         "channel 1: Noise 1e+308 is not from -100 to 150 dBuV"},
        {"riser.json",
         AntennaChannel({{"Name", "X"},
                         {"LowerEdge", 600},
                         {"UpperEdge", 1e308},
                         {"ModulationType", "PAL"},
                         {"Level", 70},
                         {"CN", 40}}),
         "channel 1: UpperEdge 1e+308 is not from 0 to 3000 MHz"},
        {"riser.json",
         ChangeIn("devices", 0,
                  Set("settings", QJsonObject{{"SourceChannels", QJsonObject{{"CsoTV", -1e308}}}})),
         "device 'ANT': settings: SourceChannels: CsoTV -1e+308 is not from 0 to 150 dB (or 9999999, "
         "infinite)"},
        {"optical.json", ChangeIn("devices", 4, Set("settings", QJsonObject{{"RxCN", -3}})),
         "device 'RX1': settings: RxCN -3 is not from 0 to 150 dB (or 9999999, infinite)"},
        {"house.json", CustomLimits({{"CNMinPAL", 1e308}}),
         "customLimits: CNMinPAL 1e+308 is not from -999999999 to 999999999 dB"},
        {"house.json",
         ChangeIn("cables", 0,
                  [](QJsonObject& cable) {
                      // Builds one bend more than the limit of 1000, the smallest count that must
                      // be refused.
                      QJsonArray bends;
                      for (int i = 0; i < 1001; ++i)
                          bends.append(QJsonArray{230 + i % 2 * 10, 500});
                      cable.insert(QStringLiteral("bends"), bends);
                  }),
         "cable 1 (HE.1 - SPL.1): 1001 bends are more than the 1000 a cable may pass"},
    };
    for (const TCase& c : cases) {
        // The expected message serves as the label of the case, since the table has no names.
        SCOPED_TRACE(c.Message);
        const TRun run = RunChanged(c.Network, c.Change);
        // Exit code 1 marks a description that was read and refused; wrong arguments end with 2,
        // so the two cannot be confused.
        EXPECT_EQ(run.ExitCode, 1);
        // Although --json was asked for, a refused description prints no partial results, so a
        // script reading the output never gets half a document. Failing calculations differ: they
        // print their JSON and exit with 1 as well.
        EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
        EXPECT_TRUE(QString::fromUtf8(run.Err).contains(QString::fromUtf8(c.Message)))
            << run.Err.toStdString();
    }
}

TEST_F(OndatoolCalcRefusal, DamagedFilesAndWrongUsage) {
    // Cut off in the middle of an array, so the parser itself fails and the message gives the
    // offset, after the file's name without its folder.
    TRun run = RunText("{\"name\": \"x\", \"sheets\": [");
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.contains("network.json: damaged JSON at offset")) << run.Err.toStdString();
    // Valid JSON this time, but with an array at the top: it passes the parser and is refused by
    // the check of the description.
    run = RunText("[1, 2]");
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.contains("the description is not a JSON object")) << run.Err.toStdString();

    // The fixture's folder is new and this name is never written to it, so the file is sure to be
    // missing.
    run = RunTool({QStringLiteral("calc"), FDir.filePath(QStringLiteral("missing.json"))});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.contains("calc: cannot read ")) << run.Err.toStdString();

    // In order: no network at all, an option but no network, two networks, and an unknown option.
    // The files named need not exist, since the arguments are judged before anything is read.
    for (const QStringList& args :
         {QStringList{QStringLiteral("calc")}, QStringList{QStringLiteral("calc"), QStringLiteral("--json")},
          QStringList{QStringLiteral("calc"), QStringLiteral("a.json"), QStringLiteral("b.json")},
          QStringList{QStringLiteral("calc"), QStringLiteral("a.json"), QStringLiteral("--xml")}}) {
        run = RunTool(args);
        // Code 2 with the usage line, in contrast to the code 1 that the unreadable and damaged
        // files above give.
        EXPECT_EQ(run.ExitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.Err.contains("usage: ondatool calc NETWORK.json [--json]"));
    }

    // Without the libraries of the data folder nothing is calculated.
    QTemporaryDir empty;
    // The second argument replaces the default data folder with an empty one. The network itself
    // is a good example, so the missing libraries are the only reason left to fail.
    run = RunTool({QStringLiteral("calc"), Network("house.json")}, empty.path());
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.contains("cannot be loaded")) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.isEmpty());
}

// ---- failing calculations --------------------------------------------------------------------

TEST_F(OndatoolCalcRefusal, AFailedCalculationPrintsItsMessagesAndExitsWithOne) {
    // A link whose partner is missing: message 180 for it, then 65 naming it.
    TRun run = RunChanged(
        "two-sheets.json",
        ChangeIn("devices", 6,
                 Set("settings", QJsonObject{{"LinkName", "Scala B"}, {"PartnerName", "Nessuno"}})));
    // The exit code equals that of a refused description; what tells the two apart is that the
    // results are still printed here, and so can be parsed on the next line.
    EXPECT_EQ(run.ExitCode, 1);
    QJsonObject results = Results(run);
    EXPECT_FALSE(results.value(QStringLiteral("calculated")).toBool());
    // The order is part of the check: the device's own message comes first, then the general one
    // from the calculation that stopped because of it.
    EXPECT_EQ(MessageNumbers(results), (std::vector<int>{180, 65}));
    // No port was calculated, so the worst state is neither correct nor failing but says that
    // there was nothing to judge.
    EXPECT_EQ(results.value(QStringLiteral("worstOutletStateName")).toString(),
              QStringLiteral("nothing to check"));
    // Element 0 is message 180. Its text is compared whole, in the program's Italian and with the
    // article's name in front.
    const QJsonObject first = results.value(QStringLiteral("messages")).toArray().at(0).toObject();
    EXPECT_EQ(first.value(QStringLiteral("kind")).toString(), QStringLiteral("warning"));
    EXPECT_EQ(first.value(QStringLiteral("text")).toString(),
              QStringLiteral("Dispositivo Link a foglio - coassiale: Link non collegato"));
    // The JSON goes to the standard output and this line to the error output, so the JSON stays
    // parseable when the calculation fails.
    EXPECT_TRUE(run.Err.contains("the calculation failed"));
    // Both messages are about the link, where the connection check stopped in its first sweep.
    EXPECT_EQ(MessageDevices(results), (QStringList{QStringLiteral("LTO"), QStringLiteral("LTO")}));
    ExpectFailure(results, QStringLiteral("LTO"), 1, 1);

    // A tap whose through output lost its cable: its own check shows message 13, then the driver
    // 65 naming the tap.
    run = RunChanged("house.json", [](QJsonObject& root) {
        // Written out by hand because ChangeIn can alter an element but not remove it. As there,
        // the copies must be put back from the inside out.
        QJsonArray sheets = root.value(QStringLiteral("sheets")).toArray();
        QJsonObject sheet = sheets.at(0).toObject();
        QJsonArray cables = sheet.value(QStringLiteral("cables")).toArray();
        // Index 3 is the cable that messages call cable 4, the one that starts at TAP.2. Removing
        // it moves the later cables up by one place, which does not matter since nothing refers to
        // them by index here.
        cables.removeAt(3);
        sheet.insert(QStringLiteral("cables"), cables);
        sheets[0] = sheet;
        root.insert(QStringLiteral("sheets"), sheets);
    });
    EXPECT_EQ(run.ExitCode, 1);
    results = Results(run);
    EXPECT_EQ(MessageNumbers(results), (std::vector<int>{13, 65}));
    // Element 1 is message 65, whose text names the device by its article, "Derivatore DR 210",
    // while the device field checked below gives the id TAP.
    EXPECT_EQ(results.value(QStringLiteral("messages"))
                  .toArray()
                  .at(1)
                  .toObject()
                  .value(QStringLiteral("text"))
                  .toString(),
              QStringLiteral("Errore nel circuito: Derivatore DR 210"));
    EXPECT_EQ(MessageDevices(results), (QStringList{QStringLiteral("TAP"), QStringLiteral("TAP")}));
    // Still the first sweep of the connection check: the fault is found before any level is
    // computed.
    ExpectFailure(results, QStringLiteral("TAP"), 1, 1);
}

// ---- what a description can say of a drawn project ------------------------------------------

// The state a port is in, by name.
QString Status(const QJsonObject& results, const char* port) {
    // Port states carry their colour, as in "correct (green)". The worst state that Worst reads is
    // the bare word "correct", so the two cannot be compared with each other.
    return Port(results, QString::fromLatin1(port)).value(QStringLiteral("status")).toString();
}

QString Worst(const QJsonObject& results) {
    return results.value(QStringLiteral("worstOutletStateName")).toString();
}

// Each field is taken and changes the result from what the network gives without it.
TEST_F(OndatoolCalcRefusal, DescriptionFieldsOfADrawnProjectChangeTheResult) {
    // Check receives both results, so a case can show that the plain network gives something else;
    // without that a field that is silently ignored could pass.
    struct TCase {
        const char* Name;
        const char* Network;
        std::function<void(QJsonObject&)> Change;
        // The code expected of the changed network; the plain one must end with 0 in each case.
        int ExitCode;
        // The results with the change, then without it.
        std::function<void(const QJsonObject& changed, const QJsonObject& plain)> Check;
    };
    const TCase cases[] = {
        {"the limits of EN 50083-7: the through outlet's tap output is no longer too high", "house.json",
         Set("limits", "EN 50083-7"), 0,
         [](const QJsonObject& changed, const QJsonObject& plain) {
             // Looking at the plain state first proves that the limits make the difference: the
             // same port with the same level goes from blue to green.
             EXPECT_EQ(Status(plain, "PP.2"), QStringLiteral("too high (blue)"));
             EXPECT_EQ(Status(changed, "PP.2"), QStringLiteral("correct (green)"));
         }},
        {"custom limits: a digital channel below 60 dBuV fails", "house.json",
         CustomLimits({{"LevelMinCOFDM", 60}}), 0,
         [](const QJsonObject& changed, const QJsonObject& plain) {
             EXPECT_EQ(Status(plain, "OUT1.2"), QStringLiteral("correct (green)"));
             // The printed outlet table gives 58.72 dBuV as the lowest TV level of OUT1.2, which
             // passes the default limits but not a minimum of 60.
             EXPECT_EQ(Status(changed, "OUT1.2"), QStringLiteral("failing (red)"));
             // An outlet that stays green shows that the raised minimum is applied to each port's
             // own levels and does not turn the whole network red.
             EXPECT_EQ(Status(changed, "OUT3.2"), QStringLiteral("correct (green)"));
             EXPECT_EQ(Worst(changed), QStringLiteral("failing"));
         }},
        {"custom limits without values: those of a first start, the recommended ones", "house.json",
         Set("limits", "custom"), 0,
         [](const QJsonObject& changed, const QJsonObject& plain) {
             // The ports differ in their plain state, HE.1 and PP.2 being too high and OUT1.2
             // correct, so a shifted limit would be noticed on either side.
             for (const char* port : {"HE.1", "PP.2", "OUT1.2", "OUT3.2"})
                 EXPECT_EQ(Status(changed, port), Status(plain, port)) << port;
         }},
        {"only outlets: the head end's levels no longer count", "house.json", Set("onlyOutlets", true), 0,
         [](const QJsonObject& changed, const QJsonObject& plain) {
             // The head end's 85 dBuV makes the plain network "too high". The levels are the same
             // in the changed run; only the set of ports that count is smaller.
             EXPECT_EQ(Worst(plain), QStringLiteral("too high"));
             EXPECT_EQ(Worst(changed), QStringLiteral("correct"));
         }},
        {"quality colouring: ports judged by C/N, CSO and CTB, not by level", "house.json",
         Set("qualityColouring", true), 0,
         [](const QJsonObject& changed, const QJsonObject& plain) {
             EXPECT_EQ(Status(plain, "HE.1"), QStringLiteral("too high (blue)"));
             // The level at HE.1 is unchanged and still high, but it is no longer what the port is
             // judged by.
             EXPECT_EQ(Status(changed, "HE.1"), QStringLiteral("correct (green)"));
             EXPECT_EQ(Worst(changed), QStringLiteral("correct"));
         }},
        {"a cable whose length was never entered stops the connection check at the tap", "house.json",
         ChangeIn("cables", 3, Set("length", QJsonValue())), 1,
         [](const QJsonObject& changed, const QJsonObject&) {
             // Setting the length to null says that it was never entered, which is accepted in the
             // description and fails later in the calculation; a text in its place is refused at
             // once, as the refusal table shows.
             EXPECT_EQ(MessageNumbers(changed), (std::vector<int>{63, 65}));
             EXPECT_EQ(MessageDevices(changed), (QStringList{QStringLiteral("TAP"), QStringLiteral("TAP")}));
             ExpectFailure(changed, QStringLiteral("TAP"), 1, 1);
         }},
        {"a cable that is not valid leaves the tap's output without one", "house.json",
         ChangeIn("cables", 4, Set("valid", false)), 1,
         [](const QJsonObject& changed, const QJsonObject&) {
             // Index 4 is cable 5, from TAP.3 to OUT2.1. The tap reports message 13, the same as
             // when a cable of its is removed altogether, so a cable that is not valid counts as
             // none.
             EXPECT_EQ(MessageNumbers(changed), (std::vector<int>{13, 65}));
             ExpectFailure(changed, QStringLiteral("TAP"), 1, 1);
             // The calculation stopped before OUT2 was reached, so its port has no levels to judge
             // and gets the silver state instead of a red one.
             EXPECT_EQ(Status(changed, "OUT2.2"), QStringLiteral("nothing to check (silver)"));
         }},
        {"a frozen sheet takes no part", "two-sheets.json", ChangeSheet(Set("frozen", true), 1), 0,
         [](const QJsonObject& changed, const QJsonObject& plain) {
             // Collects the names in sheet order, so the comparison below covers the order as well
             // as the set of sheets.
             const auto names = [](const QJsonObject& results) {
                 QStringList list;
                 for (const QJsonValue& sheet : results.value(QStringLiteral("sheets")).toArray())
                     list.append(sheet[QStringLiteral("name")].toString());
                 return list;
             };
             EXPECT_EQ(names(plain), (QStringList{QStringLiteral("Centrale"), QStringLiteral("Scala B")}));
             // The frozen sheet disappears from the calculated sheets and is listed by name under
             // frozenSheets instead, so the reader can tell it was left out and not lost.
             EXPECT_EQ(names(changed), QStringList{QStringLiteral("Centrale")});
             EXPECT_EQ(plain.value(QStringLiteral("frozenSheets")).toArray(), QJsonArray());
             EXPECT_EQ(changed.value(QStringLiteral("frozenSheets")).toArray(),
                       QJsonArray{QStringLiteral("Scala B")});
             // Test points follow their sheet: none belonging to the frozen sheet may be reported.
             for (const QJsonValue& point : changed.value(QStringLiteral("testPoints")).toArray())
                 EXPECT_EQ(point[QStringLiteral("sheet")].toString(), QStringLiteral("Centrale"));
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The baseline comes from the cache, so the cases over house.json share a single plain run
        // and start the tool again only for the changed network.
        const TRun& plain = ExampleJson(c.Network);
        // Without a good baseline the comparisons mean nothing, so the whole test stops here.
        ASSERT_EQ(plain.ExitCode, 0) << plain.Err.toStdString();
        const TRun changed = RunChanged(c.Network, c.Change);
        // An EXPECT, so that Check still runs when the code is wrong and shows what the results
        // looked like.
        EXPECT_EQ(changed.ExitCode, c.ExitCode) << changed.Err.toStdString();
        c.Check(Results(changed), Results(plain));
    }
}

// A frozen sheet is saved as one, and the project's calculation leaves it out as well.
TEST_F(OndatoolCalcRefusal, AFrozenSheetIsSavedFrozen) {
    QJsonObject root = ReadJson(Network("two-sheets.json"));
    // ChangeSheet returns a function, called on the root straight away. Sheet 1 is the second one,
    // 'Scala B'.
    ChangeSheet(Set("frozen", true), 1)(root);
    const QString path = FDir.filePath(QStringLiteral("frozen.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(root).toJson());
    // As in RunText, the file must be closed before the tool is started, or its text may not have
    // been written yet.
    file.close();
    const QString saved = FDir.filePath(QStringLiteral("frozen.qmx"));
    // Run without --json: the first line of the printed form states how many frozen copies were
    // left out.
    const TRun calc = RunTool({QStringLiteral("calc"), path, QStringLiteral("--save"), saved});
    ASSERT_EQ(calc.ExitCode, 0) << calc.Err.toStdString();
    EXPECT_TRUE(
        calc.Out.startsWith("Network 'Due scale': 1 sheet (1 frozen copy left out), 11 devices, 11 cables; "))
        << calc.Out.toStdString();
    const TRun dump = RunTool({QStringLiteral("project"), QStringLiteral("dump"), saved});
    // The sheet missing from calc's count is still in the saved file, with its 5 devices and 4
    // cables and marked as frozen. Freezing keeps a sheet out of the calculation, not out of the
    // project.
    EXPECT_TRUE(dump.Out.contains("sheet 'Scala B' (frozen): 5 devices, 4 cables")) << dump.Out.toStdString();
    const TRun again =
        RunTool({QStringLiteral("project"), QStringLiteral("calc"), saved, QStringLiteral("--json")});
    ASSERT_EQ(again.ExitCode, 0) << again.Err.toStdString();
    // These results come from the saved file alone, so the frozen mark must have been written and
    // read back correctly.
    EXPECT_EQ(Results(again).value(QStringLiteral("frozenSheets")).toArray(),
              QJsonArray{QStringLiteral("Scala B")});
}

// What calc --json tells of each port beside its channels: whether terrestrial and satellite
// channels arrived, and whether its CSO and CTB are known.
TEST(OndatoolCalc, PortsTellTheirPresenceAndKnownFlags) {
    const struct {
        const char* Network;
        const char* Port;
        // Given in the order of the four checks at the end of the loop; the tables below can be
        // read as TV, satellite, CSO, CTB.
        bool HasTV, HasSat, CsoKnown, CtbKnown;
    } cases[] = {
        {"house.json", "HE.1", true, true, true, true},
        {"house.json", "OUT1.2", true, true, true, true},
        {"riser.json", "ANT.1", true, false, true, true},
        // The amplifier declares no CSO rating: behind it the CSO is not known.
        {"two-sheets.json", "AMP.1", true, true, true, true},
        {"two-sheets.json", "AMP.2", true, true, false, true},
        {"two-sheets.json", "B1.2", true, true, false, true},
    };
    // Keeps the parsed results per network. ExampleJson already avoids a second run of the tool,
    // and this avoids parsing the same output again for each port.
    std::map<QString, QJsonObject> results;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Network) + " " + c.Port);
        const QString network = QString::fromLatin1(c.Network);
        if (!results.count(network)) {
            const TRun& run = ExampleJson(c.Network);
            // Asserted before the results are stored, so the map never holds those of a failed
            // run.
            ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
            results[network] = Results(run);
        }
        const QJsonObject port = Port(results[network], QString::fromLatin1(c.Port));
        EXPECT_EQ(port.value(QStringLiteral("hasTV")).toBool(), c.HasTV);
        EXPECT_EQ(port.value(QStringLiteral("hasSat")).toBool(), c.HasSat);
        // An unknown figure is told by this flag and not by its value. For AMP.1 and AMP.2 it goes
        // from known to unknown across the amplifier, while ctbKnown stays true.
        EXPECT_EQ(port.value(QStringLiteral("csoKnown")).toBool(), c.CsoKnown);
        EXPECT_EQ(port.value(QStringLiteral("ctbKnown")).toBool(), c.CtbKnown);
    }
}

} // namespace

namespace {

// Every channel level of every port of every device, sheet by sheet, in the order printed.
std::vector<double> Levels(const QJsonObject& results) {
    // One flat list is enough for a comparison: the order is fixed, so a level that moved shows as
    // a difference, and a port or channel that was lost changes the length.
    std::vector<double> levels;
    for (const QJsonValue& sheet : results.value(QStringLiteral("sheets")).toArray())
        for (const QJsonValue& device : sheet.toObject().value(QStringLiteral("devices")).toArray())
            for (const QJsonValue& port : device.toObject().value(QStringLiteral("ports")).toArray())
                for (const QJsonValue& channel : port.toObject().value(QStringLiteral("channels")).toArray())
                    levels.push_back(channel.toObject().value(QStringLiteral("level")).toDouble());
    return levels;
}

} // namespace

TEST(OndatoolCalc, SavedNetworksOpenCalculateAlikeAndSaveAgainUnchanged) {
    QTemporaryDir dir;
    // Without a folder the tool could save nothing, and each later step would fail for a reason of
    // no interest.
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"two-sheets.json", "optical.json"}) {
        SCOPED_TRACE(name);
        // The extension is added to the full name, as in "two-sheets.json.qmx", so each network
        // gets a file of its own in the shared folder.
        const QString saved = dir.filePath(QString::fromLatin1(name) + QStringLiteral(".qmx"));
        // Both options at once: the printed results are kept for the comparison below while the
        // project is saved in the same run.
        const TRun calc = RunTool({QStringLiteral("calc"), Network(name), QStringLiteral("--json"),
                                   QStringLiteral("--save"), saved});
        ASSERT_EQ(calc.ExitCode, 0) << calc.Err.toStdString();

        const TRun dump = RunTool({QStringLiteral("project"), QStringLiteral("dump"), saved});
        ASSERT_EQ(dump.ExitCode, 0) << dump.Err.toStdString();
        // The names are taken from the description and not from calc's output, so a sheet lost
        // while building the project is noticed. The quotes keep a name from matching as part of a
        // longer one.
        for (const QJsonValue& sheet : ReadJson(Network(name)).value(QStringLiteral("sheets")).toArray())
            EXPECT_TRUE(dump.Out.contains(
                ("sheet '" + sheet.toObject().value(QStringLiteral("name")).toString() + "'").toUtf8()))
                << dump.Out.toStdString();

        // Calculates from the saved file with another command, which never sees the description;
        // whatever the levels depend on must therefore be in the file.
        const TRun again =
            RunTool({QStringLiteral("project"), QStringLiteral("calc"), saved, QStringLiteral("--json")});
        ASSERT_EQ(again.ExitCode, 0) << again.Err.toStdString();
        const std::vector<double> built = Levels(Results(calc));
        // Two empty lists are equal, so without this line a run that printed no levels would pass
        // the comparison.
        EXPECT_FALSE(built.empty());
        // Compared with no tolerance: settings, lengths and connections must come back from the
        // file exactly, since a value rounded on saving could already shift a level in its last
        // digits.
        EXPECT_EQ(Levels(Results(again)), built);

        // The file holds the drawing order of its figures; read without drawings and saved
        // again, it stays byte for byte but for the save time.
        const TRun trip = RunTool({QStringLiteral("project"), QStringLiteral("roundtrip"), saved,
                                   dir.filePath(QStringLiteral("again.qmx"))});
        EXPECT_EQ(trip.ExitCode, 0) << trip.Out.toStdString() << trip.Err.toStdString();
    }
    // --save as the last argument has no file name after it, which is wrong usage and gives 2. It
    // needs no saved project, so it stands outside the loop.
    EXPECT_EQ(RunTool({QStringLiteral("calc"), Network("house.json"), QStringLiteral("--save")}).ExitCode, 2);
}
