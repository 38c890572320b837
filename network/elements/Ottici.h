#pragma once
// The optical stretch of a network: the optical transmitter puts the channels on a fibre, the
// optical splitter shares them out to several fibres (or, reversed, gathers them), and the
// optical receiver turns them back into an RF output, adding its own noise and
// intermodulation. The channels travel as ordinary channel records with their RF level, noise
// and C/N; the transmitter marks its optical output with the port's optical record, and the
// fibres lower the optical power along the way.
//
// Everything that moves a level moves the noise by the same amount, so Noise = Level - CN
// holds at every output; only the receiver's own noise makes the C/N worse.

#include "Dispositivi.h"
#include "DispositiviPassivi.h"

#include <array>
#include <memory>

class TTxOttico : public TDispositivo {
public:
    explicit TTxOttico(TListDispositivi* owner = nullptr) : TDispositivo(owner) {}
    QString ClassName() const override { return QStringLiteral("TTxOttico"); }

    // The four values of the catalogue item (not stored). TxValues[1] is the gain in dB on
    // the level and the noise of every channel; the others are carried only.
    std::array<double, 4> TxValues{};

    // The base check, then every input (the RF input) must be connected.
    int CheckConnections(bool interactive) override;
    // The optical output gets the input's channels raised by the gain and is marked optical;
    // an RF output, when there is one, gets the input through its own path. 0 without a
    // message when the input or the optical output is missing.
    int Calculate(bool interactive) override;
    // The base record, tag 1 the class name, 2 "1.0".
    void SaveToStream(TStream& stream, bool forceLabel, bool withUIDs) const override;
    static std::unique_ptr<TDispositivo> LoadFromStream(TStream& stream);
    std::unique_ptr<TParamDispositivo> GetParams() const override;
};

class TRxOttico : public TDispositivo {
public:
    explicit TRxOttico(TListDispositivi* owner = nullptr) : TDispositivo(owner) {}
    QString ClassName() const override { return QStringLiteral("TRxOttico"); }

    // The six values of the catalogue item (not stored). RxValues[0] is the gain in dB; the
    // others are carried only.
    std::array<double, 6> RxValues{};
    // The receiver's own ratios in dB; 9999999 (infinite) adds nothing.
    double RxCN = TCanaleTV::Infinite;
    double RxCso = TCanaleTV::Infinite;
    double RxCtb = TCanaleTV::Infinite;

    // The base check, then every input (the optical input and the mixer input) must be
    // connected.
    int CheckConnections(bool interactive) override;
    // The RF output gets the optical input's channels raised by the gain with the receiver's
    // noise added as a power sum, and its CSO and CTB; then the mixer input's channels are
    // merged in through their path (message 17 when two active channels meet). 0 without a
    // message when the input or the output is missing.
    int Calculate(bool interactive) override;
    // The base record, tag 1 the class name, 2 "1.0", 3 RxCso, 4 RxCtb, 5 RxCN.
    void SaveToStream(TStream& stream, bool forceLabel, bool withUIDs) const override;
    static std::unique_ptr<TDispositivo> LoadFromStream(TStream& stream);
    // The base part, then the three ratios.
    void SetParams(TParamDispositivo& snapshot) override;
    std::unique_ptr<TParamDispositivo> GetParams() const override;
};

// The optical splitter: one input to several outputs, or reversed, several mixer inputs onto
// one output. It shares the splitter's reversal, direction form ("Tfm_params_partitore"),
// record and snapshot handling; its arithmetic moves the noise with the level in both
// directions. Its outputs carry no optical record of their own.
class TSplitterOttico : public TDispositivoReversibile {
public:
    explicit TSplitterOttico(TListDispositivi* owner = nullptr) : TDispositivoReversibile(owner) {}
    QString ClassName() const override { return QStringLiteral("TSplitterOttico"); }
    bool Combines() const override { return !NormalDirection; }

    // Splitting: every output gets its partner's channels through its path. Combining: every
    // mixer input's channels and intermodulation figures are merged onto its partner through
    // its path (message 17 when two active channels meet); 0 without a message when there is
    // no mixer input.
    int Calculate(bool interactive) override;
    static std::unique_ptr<TDispositivo> LoadFromStream(TStream& stream);
    std::unique_ptr<TParamDispositivo> GetParams() const override;

protected:
    QString DirectionFormName() const override { return FormNames::ParamsPartitore; }
    uint8_t ReversedKind(uint8_t kind) const override;
};

// Snapshots of the optical devices.
class TParamTxOttico : public TParamDispositivo {};
class TParamRxOttico : public TParamDispositivo {
public:
    double RxCN = TCanaleTV::Infinite;
    double RxCso = TCanaleTV::Infinite;
    double RxCtb = TCanaleTV::Infinite;
};
class TParamSplitterOttico : public TParamDirezione {};

// Registers the optical classes in the device registry.
void RegisterOpticalDeviceClasses(TClassRegistry<TDispositivo>& registry);
