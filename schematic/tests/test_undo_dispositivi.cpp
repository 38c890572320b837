// The undo actions of devices and labels on a project with real sheet drawings: each edit is
// undone to the sheet as it was and redone to the sheet as the edit left it, and objects put
// back keep the UIDs older actions know them by.

#include "EditingKit.h"

#include "CavoEdit.h"
#include "Localizzazione.h"
#include "OndaError.h"
#include "UndoDispositivi.h"

#include <gtest/gtest.h>

namespace {

using editkit::SheetDump;

// The UIDs of a device, its symbol, its ports and their circles, and its label and text.
QStringList UIDsOf(const TDispositivo& device) {
    // The order counts, as the tests slice this list by index: the device, its symbol, a pair for
    // each port, then the label and its text. A labelled device with three ports gives 2 + 3 * 2 +
    // 2 = 10 UIDs, its label at 8 and the text at 9.
    QStringList uids{GetUID(device), GetUID(device.SymbolFigure->Figure())};
    for (const auto& port : *device.Points)
        uids << GetUID(*port) << GetUID(port->Figure->Figure());
    // A device without a label gives a list shorter by two, so indexes 8 and 9 hold for a labelled
    // three-port device alone.
    if (device.DeviceLabel)
        uids << GetUID(*device.DeviceLabel) << GetUID(device.DeviceLabel->TextFigure->Figure());
    return uids;
}

TPuntoContatto& Port(TDispositivo& device, int i) {
    return device.Points->Item(i);
}

class DeviceUndoTest : public ::testing::Test {
protected:
    TProgetto& P() { return F.P(); }
    TFoglio& S() { return *F.Sheet; }
    const TListUndo& Undos() { return P().UndoList(); }

    // Undo gives the first dump, redo the second, and again.
    void ExpectUndoRedo(const std::string& before, const std::string& after) {
        // The edit must already be done and its action on top of the undo list. The first undo
        // runs the recorded action; the second round runs the inverses that the first one left on
        // the lists, so a lossy inverse shows there. At the end the sheet is again as edited.
        P().Undo();
        EXPECT_EQ(SheetDump(S()), before);
        P().Redo();
        EXPECT_EQ(SheetDump(S()), after);
        P().Undo();
        EXPECT_EQ(SheetDump(S()), before);
        P().Redo();
        EXPECT_EQ(SheetDump(S()), after);
    }

    // GoogleTest builds a new fixture for each test, so sheet, registry and undo lists are not
    // carried from one test to the next.
    editkit::TEditFixture F;
};

// ---- placing a device -------------------------------------------------------------------

TEST_F(DeviceUndoTest, PlacingIsUndoneAndRedoneWithTheSameUIDs) {
    TDispositivo& source = F.Place(QStringLiteral("SRC"), 100, 100);
    P().SetInsertDeviceItem(&F.Catalogue.DeviceItem(QStringLiteral("TAP")), &F.Catalogue.Library());
    // One quarter turn before placing; the redone device must still have QuarterTurns 1, so redo
    // has to restore the turn as well.
    F.Cad().GhostTurns = 1;
    const std::string before = SheetDump(S());

    // Both ends lie at (400, 100), a line of no length, as a click without a drag would give.
    TLine tool(400, 100, 400, 100, 1, psSolid, 0, rsNone, F.Cad().LayerAt(slBase), true, &F.Cad());
    TPCDispositivo* symbol = TPCDispositivo::CompleteTool(F.Cad(), tool);
    ASSERT_TRUE(symbol);
    TDispositivo& placed = *symbol->Device();
    ASSERT_TRUE(placed.DeviceLabel);
    const QStringList uids = UIDsOf(placed);
    const std::string after = SheetDump(S());

    // One group (message 79): the placing, with the device, its symbol and three port pairs,
    // then the label.
    ASSERT_EQ(Undos().Count(), 1);
    auto* group = dynamic_cast<TGrpAzioneUndo*>(Undos().Top());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->Caption, MessageText(79));
    // Stops the test before Action(0) and Action(1) are read from a group that is too short.
    ASSERT_GE(group->Count(), 2);
    auto* insertion = dynamic_cast<TUInsDispositivo*>(group->Action(0));
    ASSERT_TRUE(insertion);
    EXPECT_EQ(insertion->Caption, MessageText(79));
    // The first eight UIDs are the device, its symbol and the three port pairs; the label's two
    // belong to the action that follows.
    EXPECT_EQ(insertion->UIDs, uids.mid(0, 8));
    auto* labelling = dynamic_cast<TUInsEtichetta*>(group->Action(1));
    ASSERT_TRUE(labelling);
    // The label's action has an order of its own: the label, the device that owns it, then the
    // text.
    EXPECT_EQ(labelling->UIDs, QStringList({uids[8], uids[0], uids[9]}));

    // From here the device is fetched from the sheet's list and not through the reference taken
    // before, since undo removes it from the sheet.
    P().Undo();
    EXPECT_EQ(SheetDump(S()), before);
    ASSERT_EQ(S().Devices().Count(), 1);
    EXPECT_EQ(P().RedoList().Top()->Caption, MessageText(79));
    P().Redo();
    EXPECT_EQ(SheetDump(S()), after);
    ASSERT_EQ(S().Devices().Count(), 2);
    EXPECT_EQ(UIDsOf(S().Devices().Item(1)), uids);
    // The registry must lead to the device now on the sheet, otherwise older actions holding this
    // UID would miss it.
    EXPECT_EQ(F.Registry.Find(uids[0]), &S().Devices().Item(1));
    EXPECT_EQ(S().Devices().Item(1).QuarterTurns, 1);
    ExpectUndoRedo(before, after);
    // The other device is still the same object at the same index after all the rounds.
    EXPECT_EQ(&S().Devices().Item(0), &source);
}

TEST_F(DeviceUndoTest, AFailedLookUpLeavesTheActionOnItsList) {
    F.Place(QStringLiteral("SRC"), 100, 100);
    TDispositivo& tap = F.Place(QStringLiteral("TAP"), 400, 95);
    // Place records nothing on the undo list, so the action is added by hand and is the one entry
    // counted below.
    P().AddUndoAction(std::make_unique<TUInsDispositivo>(F.Registry, tap, S()));
    const std::string placed = SheetDump(S());

    // The device's UID unknown to the registry: message 117 with the UID, nothing changes.
    const QString uid = GetUID(tap);
    // The UID is read before this, as the expected message has to contain it.
    F.Registry.Clear();
    try {
        P().Undo();
        FAIL() << "no error";
    } catch (const EOndaError& error) {
        EXPECT_EQ(error.Message(), ReplaceAllText(MessageText(117), QStringLiteral("<UID>"), uid));
    }
    // The action must survive the failure: the second Undo below runs the same one again.
    EXPECT_EQ(Undos().Count(), 1);
    EXPECT_EQ(SheetDump(S()), placed);

    // A UID that names something else than a device: message 119.
    F.Registry.Register(uid, tap.DeviceLabel.get());
    F.Registry.Register(GetUID(tap.SymbolFigure->Figure()), &tap.SymbolFigure->Figure());
    try {
        P().Undo();
        FAIL() << "no error";
    } catch (const EOndaError& error) {
        EXPECT_EQ(error.Message(), MessageText(119));
    }
    EXPECT_EQ(SheetDump(S()), placed);
}

TEST_F(DeviceUndoTest, MakersNeedTheFigures) {
    // A device that has no symbol yet (or a label that is not shown) gives no action.
    std::unique_ptr<TDispositivo> loose = F.Catalogue.DeviceItem(QStringLiteral("TAP")).CreateDevice(nullptr);
    EXPECT_EQ(F.Host.Undo.MakeDeviceInserted(S(), *loose), nullptr);
    TEtichetta label;
    EXPECT_EQ(F.Host.Undo.MakeLabelInserted(S(), label), nullptr);
}

// ---- replacing a device -----------------------------------------------------------------

TEST_F(DeviceUndoTest, UndoingAReplacementPutsBackTheOldDeviceWithItsUIDs) {
    TDispositivoLibreria& tap2 = editkit::AddSecondTap(F);
    TDispositivo& source = F.Place(QStringLiteral("SRC"), 100, 100);
    TDispositivo& tap = F.Place(QStringLiteral("TAP"), 400, 95);
    TCavo& feed = F.Join(Port(source, 0), Port(tap, 0), {{300, 125}});
    // Called on the device directly, this adds no undo action; the list later holds just the label
    // move and the replacement. The mirror is there to check that the device put back has it too.
    tap.Transform(stMirrorHorizontal, true);
    const QStringList oldUIDs = UIDsOf(tap);
    // An older edit that knows the label by its UID.
    const TRect placed = ExtentOf(tap.DeviceLabel->TextFigure->Figure());
    // Recorded before the move, because the action must hold the place the label is leaving.
    P().RecordUndo(TUndoEdit::LabelMoved, S(), *tap.DeviceLabel);
    tap.DeviceLabel->TextFigure->Figure().MoveBy(40, 40);
    const std::string moved = SheetDump(S());

    S().SubstituteDevice(tap, tap2);
    ASSERT_EQ(Undos().Count(), 2);
    auto* replacement = dynamic_cast<TUSostituzioneDispositivo*>(Undos().Top());
    ASSERT_TRUE(replacement);
    EXPECT_EQ(replacement->Caption, MessageText(80));
    // The action names the old article by code and library, from which undo can make the device
    // anew.
    EXPECT_EQ(replacement->ItemCode, QStringLiteral("TAP"));
    EXPECT_EQ(replacement->ItemLibrary, sheetkit::LibraryGuid);
    EXPECT_TRUE(replacement->HasLabel);
    TDispositivo& made = S().Devices().Item(1);
    // The new device's UID comes first, to find what must be replaced, then the ten of the old
    // device in the order of UIDsOf, eleven in all.
    EXPECT_EQ(replacement->UIDs, QStringList{GetUID(made)} + oldUIDs);
    // Copied while this device is still on the sheet; the undo below replaces it.
    const QStringList newUIDs = UIDsOf(made);
    const std::string replaced = SheetDump(S());

    P().Undo();
    EXPECT_EQ(SheetDump(S()), moved);
    TDispositivo& back = S().Devices().Item(1);
    EXPECT_EQ(back.Code, QStringLiteral("TAP"));
    EXPECT_EQ(back.Mirror, 4);
    EXPECT_EQ(UIDsOf(back), oldUIDs);
    // The cable itself stays, but its path ends on a port's circle, so undo must tie that end to
    // the circle of the device put back.
    EXPECT_EQ(feed.Path.back(), &Port(back, 0).Figure->Figure());
    // Its inverse is again a replacement, of the device put back by one of TAP2.
    auto* inverse = dynamic_cast<TUSostituzioneDispositivo*>(P().RedoList().Top());
    ASSERT_TRUE(inverse);
    EXPECT_EQ(inverse->ItemCode, QStringLiteral("TAP2"));

    P().Redo();
    EXPECT_EQ(SheetDump(S()), replaced);
    EXPECT_EQ(UIDsOf(S().Devices().Item(1)), newUIDs);
    P().Undo();
    EXPECT_EQ(SheetDump(S()), moved);

    // The older label move finds the label put back (another object) by its UID.
    P().Undo();
    EXPECT_EQ(ExtentOf(S().Devices().Item(1).DeviceLabel->TextFigure->Figure()), placed);
    EXPECT_EQ(Undos().Count(), 0);
}

// ---- labels -----------------------------------------------------------------------------

TEST_F(DeviceUndoTest, MakingALabelIsUndoneAndRedone) {
    // Placed without labels, so that the toggle below makes one; on a label that exists it
    // realigns instead.
    TDispositivo& source = F.Place(QStringLiteral("SRC"), 100, 100, false);
    TDispositivo& tap = F.Place(QStringLiteral("TAP"), 400, 95, false);
    TCavo& feed = F.Join(Port(source, 0), Port(tap, 0), {{300, 125}});
    struct {
        const char* Name;
        TFigure* Selected;
        // The label is looked up through its owner each time, because undo removes it and an
        // earlier pointer would no longer be valid after redo.
        TEtichetta* (*Label)(TDispositivo&, TCavo&);
    } cases[] = {
        {"device", &tap.SymbolFigure->Figure(), [](TDispositivo& d, TCavo&) { return d.DeviceLabel.get(); }},
        {"cable", feed.Path[1], [](TDispositivo&, TCavo& c) { return c.Label.get(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string before = SheetDump(S());
        F.Cad().SelectFigures({c.Selected});
        S().ToggleLabelOfSelection();
        TEtichetta* label = c.Label(tap, feed);
        ASSERT_TRUE(label);
        const QString uid = GetUID(*label);
        const QString textUid = GetUID(label->TextFigure->Figure());
        auto* action = dynamic_cast<TUInsEtichetta*>(Undos().Top());
        ASSERT_TRUE(action);
        EXPECT_EQ(action->Caption, MessageText(81));
        const std::string after = SheetDump(S());
        ExpectUndoRedo(before, after);
        label = c.Label(tap, feed);
        ASSERT_TRUE(label);
        EXPECT_EQ(GetUID(*label), uid);
        EXPECT_EQ(GetUID(label->TextFigure->Figure()), textUid);
    }
}

TEST_F(DeviceUndoTest, RealigningALabelIsUndoneToItsExactPlace) {
    TDispositivo& source = F.Place(QStringLiteral("SRC"), 100, 100);
    TDispositivo& tap = F.Place(QStringLiteral("TAP"), 400, 95);
    TCavo& feed = F.Join(Port(source, 0), Port(tap, 0), {{300, 125}});
    CavoEdit::CreateLengthLabel(feed, sheetkit::LabelFont(), slText, F.Cad());
    for (TEtichetta* label : {tap.DeviceLabel.get(), feed.Label.get()}) {
        TFigure& text = label->TextFigure->Figure();
        // Moved directly and unrecorded, to give the realignment something to correct.
        text.MoveBy(33, -17);
        const TRect away = ExtentOf(text);
        const std::string before = SheetDump(S());
        F.Cad().SelectFigures({&text});
        S().ToggleLabelOfSelection();
        auto* action = dynamic_cast<TUSpostaEtichetta*>(Undos().Top());
        ASSERT_TRUE(action);
        EXPECT_EQ(action->Caption, MessageText(82));
        EXPECT_EQ(action->OldLeft, away.Left);
        EXPECT_EQ(action->OldTop, away.Top);
        const TRect realigned = ExtentOf(text);
        // Without this check a toggle that moved nothing would pass the comparisons below.
        EXPECT_NE(realigned, away);
        const std::string after = SheetDump(S());
        P().Undo();
        // The same text reference is used throughout: this action moves the existing figure and
        // does not make another.
        EXPECT_EQ(ExtentOf(text), away);
        P().Redo();
        EXPECT_EQ(ExtentOf(text), realigned);
        ExpectUndoRedo(before, after);
    }
}

TEST_F(DeviceUndoTest, ChangingALabelAlternatesTextAndFont) {
    TDispositivo& tap = F.Place(QStringLiteral("TAP"), 400, 95);
    TEtichetta& label = *tap.DeviceLabel;
    const QString oldText = label.GetText();
    // A copy, so the later SetFont cannot change the value compared after undo.
    const TFontSpec oldFont = label.GetFontCopy();
    TFontSpec newFont = oldFont;
    newFont.Size = oldFont.Size + 4;
    newFont.Color = 0x0000FF;
    const std::string before = SheetDump(S());

    // As the text editor does: record, then change.
    P().RecordUndo(TUndoEdit::LabelChanged, S(), label);
    label.SetText(QStringLiteral("Presa scala B"));
    label.SetFont(newFont);
    auto* action = dynamic_cast<TUModificaEtichetta*>(Undos().Top());
    ASSERT_TRUE(action);
    EXPECT_EQ(action->Caption, MessageText(83));
    EXPECT_EQ(action->OldText, oldText);
    const std::string after = SheetDump(S());

    // The label object stays the same; undo and redo exchange its text and font with those held by
    // the action.
    P().Undo();
    EXPECT_EQ(label.GetText(), oldText);
    EXPECT_EQ(label.GetFontCopy(), oldFont);
    P().Redo();
    EXPECT_EQ(label.GetText(), QStringLiteral("Presa scala B"));
    EXPECT_EQ(label.GetFontCopy(), newFont);
    ExpectUndoRedo(before, after);
}

} // namespace
