#pragma once
// The passive devices: the tap, the splitter and the mixer attenuate the channels along each
// internal path by the path's loss table and switch off what lies outside the output's bands;
// the splitter and the mixer work in either direction. The terminator closes a port that
// carries nothing; the connector is an article the calculation leaves alone.

#include "Dispositivi.h"

#include <QByteArray>

class TTerminatore : public TDispositivo {
public:
    explicit TTerminatore(TListDispositivi* owner = nullptr) : TDispositivo(owner) {}
    QString ClassName() const override { return QStringLiteral("TTerminatore"); }
    int CheckConnections(bool interactive) override;
    int Calculate(bool interactive) override;
    void SaveToStream(TStream& stream, bool forceLabel, bool withUIDs) const override;
    static std::unique_ptr<TDispositivo> LoadFromStream(TStream& stream);
    std::unique_ptr<TParamDispositivo> GetParams() const override;
};

class TDerivatore : public TDispositivo {
public:
    explicit TDerivatore(TListDispositivi* owner = nullptr) : TDispositivo(owner) {}
    QString ClassName() const override { return QStringLiteral("TDerivatore"); }
    int CheckConnections(bool interactive) override;
    int Calculate(bool interactive) override;
    void SaveToStream(TStream& stream, bool forceLabel, bool withUIDs) const override;
    static std::unique_ptr<TDispositivo> LoadFromStream(TStream& stream);
    std::unique_ptr<TParamDispositivo> GetParams() const override;

    // The tap is a user outlet (from the catalogue item; not stored).
    bool IsOutlet = false;
};

class TConnettore : public TDispositivo {
public:
    explicit TConnettore(TListDispositivi* owner = nullptr) : TDispositivo(owner) {}
    QString ClassName() const override { return QStringLiteral("TConnettore"); }
    // Both answer 2 at once: nothing is checked, flagged or written.
    int CheckConnections(bool interactive) override { return crDone; }
    int Calculate(bool interactive) override { return crDone; }
    void SaveToStream(TStream& stream, bool forceLabel, bool withUIDs) const override;
    static std::unique_ptr<TDispositivo> LoadFromStream(TStream& stream);
    std::unique_ptr<TParamDispositivo> GetParams() const override;
};

// Mixer and splitter: one device class each, usable reversed.
class TDispositivoReversibile : public TDispositivo {
public:
    // The direction the article is sold for (mixer: mixing; splitter: splitting).
    bool NormalDirection = true;
    // The article may be reversed (from the catalogue item).
    bool DualUse = false;

    int CheckConnections(bool interactive) override;
    int Calculate(bool interactive) override;
    // Only at insertion (reset) and only for a DualUse article: the class's direction form
    // (TDirectionForm). A confirmed form marks the project changed.
    bool EditParameters(TSheetLink* sheet, bool cancelAllowed, bool reset) override;
    void SaveToStream(TStream& stream, bool forceLabel, bool withUIDs) const override;
    // The base part, NormalDirection (true unless DualUse), then Reverse.
    void SetParams(TParamDispositivo& snapshot) override;
    // Rebuilds the port layout for the reversed direction; nothing when NormalDirection.
    void Reverse();
    // The device works as a combiner now (mixer in its normal direction, splitter reversed).
    virtual bool Combines() const = 0;

protected:
    explicit TDispositivoReversibile(TListDispositivi* owner) : TDispositivo(owner) { HasParameters = true; }
    // The class name of the class's direction form.
    virtual QString DirectionFormName() const = 0;
    // Kind of a port turned by the reversal, and the kind it becomes (0xFF: none).
    virtual uint8_t ReversedKind(uint8_t kind) const = 0;
    static void LoadOwnFields(TDispositivoReversibile& device, TStream& stream);

private:
    int Split(bool interactive);
    int Combine(bool interactive);
};

class TMiscelatore : public TDispositivoReversibile {
public:
    explicit TMiscelatore(TListDispositivi* owner = nullptr) : TDispositivoReversibile(owner) {}
    QString ClassName() const override { return QStringLiteral("TMiscelatore"); }
    bool Combines() const override { return NormalDirection; }
    static std::unique_ptr<TDispositivo> LoadFromStream(TStream& stream);
    std::unique_ptr<TParamDispositivo> GetParams() const override;

protected:
    QString DirectionFormName() const override { return FormNames::ParamsMiscelatore; }
    uint8_t ReversedKind(uint8_t kind) const override;
};

class TPartitore : public TDispositivoReversibile {
public:
    explicit TPartitore(TListDispositivi* owner = nullptr) : TDispositivoReversibile(owner) {}
    QString ClassName() const override { return QStringLiteral("TPartitore"); }
    bool Combines() const override { return !NormalDirection; }
    static std::unique_ptr<TDispositivo> LoadFromStream(TStream& stream);
    std::unique_ptr<TParamDispositivo> GetParams() const override;

protected:
    QString DirectionFormName() const override { return FormNames::ParamsPartitore; }
    uint8_t ReversedKind(uint8_t kind) const override;
};

// Snapshots of the passive devices.
class TParamTerminatore : public TParamDispositivo {};
class TParamDerivatore : public TParamDispositivo {};
class TParamConnettore : public TParamDispositivo {};
// The direction of a reversible device.
class TParamDirezione : public TParamDispositivo {
public:
    bool NormalDirection = true;
};
class TParamMiscelatore : public TParamDirezione {};
class TParamPartitore : public TParamDirezione {};

// Registers the passive classes in the device registry.
void RegisterPassiveDeviceClasses(TClassRegistry<TDispositivo>& registry);
