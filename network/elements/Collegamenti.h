#pragma once
// The drawing tools among the devices: the two links that carry the signal from one sheet to
// another, the comb that joins one multi-conductor cable to single cables, and the graphic
// device, a symbol only. Links and combs are left out of the bill of materials.
//
// A pair of links finds itself by name: a TLinkTo takes the cable that arrives at it, and the
// TLinkFrom whose LinkName is the TLinkTo's PartnerName (and whose PartnerName is the TLinkTo's
// LinkName) delivers the same channels on any sheet of the project. The calculation never asks
// a TLinkTo itself: its walk goes on at the partner (TLinkToPartner). A link looks its partner
// up through the project of its own sheet (TProjectLink::SheetDeviceLists); a link in no
// sheet's list has no partner. Freeing a link that stands in a sheet's list unpairs its
// partner; a link taken out of its list first frees nothing else.
//
// Parameter forms: TLinkToForm, TLinkFromForm and TCombParamsForm. A name the link-to or
// link-from form hands back empty or already used by another link raises EOndaError with
// message 33 or 34; a starting link that is neither the current one nor a free link-to, and a
// conductor count outside 2-20, raise EStreamError. Nothing changes then.

#include "Cavi.h"
#include "Dispositivi.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TLinkFrom;
class TLinkTo;

// The per-conductor channel lists and optical records that a multi-conductor cable reads at its
// source end and gives at its destination end.
class TConductorLists : public TConductorChannels {
public:
    const std::vector<std::unique_ptr<TListCanaliTV>>& ConductorChannels() const override {
        return FConductorChannels;
    }
    void SetConductorChannels(std::vector<std::unique_ptr<TListCanaliTV>> lists) override {
        FConductorChannels = std::move(lists);
    }
    const std::vector<std::unique_ptr<TCalcoloOttico>>& ConductorOptics() const override {
        return ConductorOptical;
    }
    void SetConductorOptics(std::vector<std::unique_ptr<TCalcoloOttico>> records) override {
        ConductorOptical = std::move(records);
    }

    // One optical record per conductor, owned.
    std::vector<std::unique_ptr<TCalcoloOttico>> ConductorOptical;

protected:
    // Clones of the lists and the records of other.
    void CloneConductorsFrom(const TConductorLists& other);

private:
    // One channel list per conductor, owned.
    std::vector<std::unique_ptr<TListCanaliTV>> FConductorChannels;
};

// The snapshot of a link: its two names.
class TParamLink : public TParamDispositivo {
public:
    QString LinkName;
    QString PartnerName;
};
class TParamLinkTo : public TParamLink {};
class TParamLinkFrom : public TParamLink {};

// What the two links share: the names, the label that shows them, the record and the pairing.
class TDispositivoLink : public TDispositivo, public TSheetLinkDevice, public TConductorLists {
public:
    // Unpairs the partner when the link stands in a sheet's list.
    ~TDispositivoLink() override;

    // The link's own name, unique among the project's links.
    QString LinkName() const override { return FLinkName; }
    void SetLinkName(const QString& name) { FLinkName = name; }
    // The LinkName of the partner; empty: not paired.
    QString PartnerName;

    // The partner (a TLinkFrom for a TLinkTo, a TLinkTo for a TLinkFrom) through the project
    // of the link's sheet; nullptr when PartnerName is empty, the link is on no sheet, no link
    // of the other class carries that name or the look-up fails.
    TDispositivoLink* FindPartner() const;
    // Makes the partner's sheet current and scrolls its drawing to the partner's symbol.
    void ShowPartner() override;
    // The base label, then RefreshLabel.
    TLabelFigure* CreateLabel(const TFontSpec& font, int layer, TSchematicDrawing& drawing) override;
    // The label shows the pair, the link-to's name first ("Link1 -> Link2"), or the own name
    // alone without partner, and goes back to its place above the symbol.
    void RefreshLabel() override;
    // The base record, tag 1 the class name, 2 "1.0", 3 LinkName, 4 PartnerName.
    void SaveToStream(TStream& stream, bool forceLabel, bool withUIDs) const override;
    // The base part and both names.
    void SetParams(TParamDispositivo& snapshot) override;

protected:
    // outgoing: a TLinkTo.
    TDispositivoLink(TListDispositivi* owner, bool outgoing);
    // The record of a link of class T: the base fields, the class header and both names.
    template <class T> static std::unique_ptr<TDispositivo> ReadLink(TStream& stream) {
        auto device = std::make_unique<T>();
        LoadBaseFields(*device, stream);
        device->LoadOwnFields(stream);
        return device;
    }
    void FillLinkParams(TParamLink& snapshot) const;
    // The form after a new name with reset: the form gets the name, the name check and the
    // flags beside what the class put there. true when it was confirmed on a sheet that is not
    // read-only.
    bool ShowLinkForm(TSheetLink* sheet, bool cancelAllowed, bool reset, TLinkForm& form);
    // The start of both links' checks: the base check, the input test, then the partner (none:
    // message 180 and 0) with one input at the link-to and one source output at the link-from
    // (else 0). partner is set when the result is 2.
    int CheckPair(bool interactive, const TDispositivoLink*& partner);
    // The confirmed name: not empty and, unless unchanged, free in the project.
    QString AnsweredName(TProjectLink* project, const TLinkForm& form) const;
    // The link of the other class named name; nullptr for an empty name or none.
    TDispositivoLink* FindOther(TProjectLink& project, const QString& name) const;
    // The link of the other class named name (if any) takes partnerName and refreshes its
    // label.
    void SetPartnerOf(TProjectLink* project, const QString& name, const QString& partnerName) const;
    // The end of a confirmed form: the own label refreshed when asked, the sheet redrawn; true.
    bool FinishForm(TSheetLink* sheet, bool relabel);

private:
    void LoadOwnFields(TStream& stream);

    const bool FOutgoing;
    QString FLinkName = QStringLiteral("Link1");
};

// The outgoing sheet link as the walk sees it: the walk goes on at its partner, the incoming
// link of the same name (nullptr when none matches).
class TLinkToPartner {
public:
    virtual ~TLinkToPartner() = default;
    virtual TDispositivo* FindLinkFrom() const = 0;
};

// The outgoing link: one input; its partner on another sheet delivers what arrives here.
class TLinkTo : public TDispositivoLink, public TLinkToPartner {
public:
    explicit TLinkTo(TListDispositivi* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TLinkTo"); }

    // The partner TLinkFrom: the project's first TLinkFrom named PartnerName.
    TDispositivo* FindLinkFrom() const override;

    // The base check and the input test; then the partner: none gives message 180 and 0. With
    // one input here and one source output there the input is connected and the result 2,
    // any other layout 0 without a message.
    int CheckConnections(bool interactive) override;
    // The input test; the input is calculated.
    int Calculate(bool interactive) override;
    // With reset the project's next link name; then the form. A confirmed name is taken and
    // passed on to the partner.
    bool EditParameters(TSheetLink* sheet, bool cancelAllowed, bool reset) override;
    static std::unique_ptr<TDispositivo> LoadFromStream(TStream& stream);
    // The name is not empty and no other link of the project carries it; false off a sheet.
    bool CanInsert() override;
    std::unique_ptr<TParamDispositivo> GetParams() const override;
};

// The incoming link: one source output that delivers what reached its partner's input.
class TLinkFrom : public TDispositivoLink {
public:
    explicit TLinkFrom(TListDispositivi* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TLinkFrom"); }

    // The partner TLinkTo: the project's first TLinkTo named PartnerName; any failure of the
    // look-up gives none.
    TDispositivo* FindLinkTo() const;

    // The base check and the input test; then the partner: none gives message 180 and 0; both
    // ports cabled with different articles give message 181 and 0; with one input there and
    // one source output here the output is connected and the result 2, any other layout 0.
    int CheckConnections(bool interactive) override;
    // The partner's input arrives here unchanged: its optical record, its intermodulation
    // figures and its channels, and its per-conductor lists. 0 without a partner or with
    // another port layout, 1 while the partner's input is not calculated.
    int Calculate(bool interactive) override;
    // With reset the project's next link name; then the form, which also chooses the partner
    // among the free link-to devices. The former partner is let go, the new one told.
    bool EditParameters(TSheetLink* sheet, bool cancelAllowed, bool reset) override;
    static std::unique_ptr<TDispositivo> LoadFromStream(TStream& stream);
    std::unique_ptr<TParamDispositivo> GetParams() const override;
};

// The comb: N single cables gathered into one N-conductor cable, or one N-conductor cable
// spread to N single user outlets. Its symbol and ports are built from N and the direction.
class TPettineCavoMultiplo : public TDispositivo, public TConductorLists {
public:
    // The bounds of ConductorCount.
    static constexpr int32_t CountMin = 2;
    static constexpr int32_t CountMax = 20;

    explicit TPettineCavoMultiplo(TListDispositivi* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TPettineCavoMultiplo"); }

    // The number N of single cables.
    int32_t ConductorCount = 4;
    // true: N single inputs gathered into one multi-conductor output; false: one
    // multi-conductor input spread to N single user outlets.
    bool SinglesToMulti = true;

    bool KeepsConductorOptics() const override { return true; }
    // ConductorCount at the multi-conductor port, 1 at every other.
    int GetConductorCount(const TPuntoContatto* port) const override;
    // The class pattern; the inputs must be connected only when spreading.
    int CheckConnections(bool interactive) override;
    // Gathering: the conductor lists become copies of the inputs' channel lists and optical
    // records (an input without a valid cable contributes its channels switched off).
    // Spreading: outlet i gets conductor list i (0 without a message unless there are exactly
    // N lists) and, when there are N, a copy of optical record i. 0 when the ports are not the
    // built layout.
    int Calculate(bool interactive) override;
    // Only at insertion (reset): the count and the direction from the form; the layout is
    // built later, by SetParams.
    bool EditParameters(TSheetLink* sheet, bool cancelAllowed, bool reset) override;
    // The base record, tag 1 the class name, 2 "1.0", 3 ConductorCount, 4 SinglesToMulti.
    void SaveToStream(TStream& stream, bool forceLabel, bool withUIDs) const override;
    // A count outside 2-20 is a damaged record: EStreamError.
    static std::unique_ptr<TDispositivo> LoadFromStream(TStream& stream);
    // No label.
    TLabelFigure* CreateLabel(const TFontSpec& font, int layer, TSchematicDrawing& drawing) override {
        return nullptr;
    }
    // The base part and both values, then BuildLayout.
    void SetParams(TParamDispositivo& snapshot) override;
    std::unique_ptr<TParamDispositivo> GetParams() const override;

    // Replaces the catalogue symbol and its passive ports by the layout for ConductorCount and
    // the direction: the N singles left to right, then the multi-conductor port. EOndaError
    // "Error 10" when a port carries a cable or a test point, "Error 11" when a port is not
    // passive, "Error 12" when the ports name no single or no multiple cable class, and with
    // the empty text for a count outside 2-20; nothing changes then. Without a symbol, or when
    // the sheet makes no new one, the ports are rebuilt on the old symbol.
    void BuildLayout();
    // The member figures of the comb's symbol, relative to its top-left corner (0, 0).
    std::vector<std::unique_ptr<TFigure>> LayoutFigures() const;
};

// A symbol only: it checks, flags and computes nothing.
class TDispGrafico : public TDispositivo {
public:
    explicit TDispGrafico(TListDispositivi* owner = nullptr) : TDispositivo(owner) {}
    QString ClassName() const override { return QStringLiteral("TDispGrafico"); }
    int CheckConnections(bool interactive) override { return crDone; }
    int Calculate(bool interactive) override { return crDone; }
    void SaveToStream(TStream& stream, bool forceLabel, bool withUIDs) const override;
    static std::unique_ptr<TDispositivo> LoadFromStream(TStream& stream);
    std::unique_ptr<TParamDispositivo> GetParams() const override;
};

class TParamPettineCavoMultiplo : public TParamDispositivo {
public:
    int32_t ConductorCount = 4;
    bool SinglesToMulti = true;
};
class TParamDispGrafico : public TParamDispositivo {};

// The project's link look-ups (over TProjectLink::SheetDeviceLists, sheets in tree order and
// devices in list order; names compare exactly).
// The first TLinkTo / TLinkFrom of that name; nullptr when none.
TLinkTo* FindLinkTo(TProjectLink& project, const QString& name);
TLinkFrom* FindLinkFrom(TProjectLink& project, const QString& name);
// No link of either class carries the name (except, the link being asked about, aside).
bool IsLinkNameFree(TProjectLink& project, const QString& name, const TDispositivo* except = nullptr);
// "Link1" when free, else "Link" with the smallest number from 2 up that is free.
QString NextLinkName(TProjectLink& project);

// Registers the links, the comb and the graphic device in the device registry.
void RegisterLinkDeviceClasses(TClassRegistry<TDispositivo>& registry);
