#pragma once
// Catalogue items and libraries made for the catalogue tests, the library fuzzer's seed and the
// library benchmark: valid articles with port definitions of given kinds, and a generated
// library of any size.

#include "CatalogoCavi.h"
#include "CatalogoDispositivi.h"
#include "Frequenze.h"
#include "Libreria.h"
#include "NetworkKit.h"
#include "PuntiContatto.h"
#include "Stadi.h"

#include <QStringList>
#include <initializer_list>
#include <memory>
#include <vector>

namespace catkit {

// A combo box that keeps its rows.
class TFakeCombo : public ICatalogueComboBox {
public:
    void Clear() override {
        Rows.clear();
        Objects.clear();
    }
    void AddItem(const QString& text, const TOndaObject* object) override {
        Rows.append(text);
        Objects.push_back(object);
    }
    int ItemIndex() const override { return Selected; }

    QStringList Rows;
    std::vector<const TOndaObject*> Objects;
    int Selected = -1;
};

// Adds ports of the kinds along the top side of the symbol (x = 10, 20, ...). The kinds that
// need a partner (outputs, user outlets, mixer inputs) take the first other port of the list.
inline void AddPoints(TListPC& points, std::initializer_list<uint8_t> kinds) {
    for (uint8_t kind : kinds) {
        TPuntoContatto& point = points.Add(NewPortOfKind(kind));
        point.X = 10 * points.Count();
        point.Y = 0;
    }
    for (const auto& point : points)
        if (auto* partnered = dynamic_cast<TPuntoContattoConPartner*>(point.get());
            partnered && point->Kind != cpInOut)
            for (const auto& other : points)
                if (other.get() != point.get()) {
                    partnered->Partner = other.get();
                    break;
                }
}

// Valid article texts, a symbol of width x height and the ports.
inline void FillItem(TDispositivoLibreria& item, const QString& code, std::initializer_list<uint8_t> kinds,
                     int32_t width, int32_t height) {
    item.Code = code;
    item.Article = QStringLiteral("ART ") + code;
    item.Description = QStringLiteral("Description of ") + code;
    item.ShortDescription = QStringLiteral("Short ") + code;
    item.Maker = QStringLiteral("Veltrano");
    item.ListPrice = 12.5;
    item.SecondValue = 1.25;
    item.Symbol->Right = width;
    item.Symbol->Bottom = height;
    AddPoints(*item.PointDefs, kinds);
}

template <class TItem>
std::unique_ptr<TItem> MakeItem(const QString& code, std::initializer_list<uint8_t> kinds = {},
                                int32_t width = 100, int32_t height = 50) {
    auto item = std::make_unique<TItem>();
    FillItem(*item, code, kinds, width, height);
    return item;
}

// Valid article texts, a symbol of 100 x 50 and the ports, for an item of the kind (0-16).
inline std::unique_ptr<TDispositivoLibreria> MakeItemOfKind(uint8_t kind, const QString& code,
                                                            std::initializer_list<uint8_t> kinds = {}) {
    std::unique_ptr<TDispositivoLibreria> item = NewDeviceItem(kind);
    FillItem(*item, code, kinds, 100, 50);
    return item;
}

inline void FillCable(TCavoLibreria& item, const QString& code) {
    item.Code = code;
    item.Article = QStringLiteral("CAVO ") + code;
    item.Description = QStringLiteral("Cable ") + code;
    item.ShortDescription = QStringLiteral("Short ") + code;
    item.Maker = QStringLiteral("Veltrano");
    item.ListPrice = 0.8;
}

template <class TItem> std::unique_ptr<TItem> MakeCable(const QString& code) {
    auto item = std::make_unique<TItem>();
    FillCable(*item, code);
    return item;
}

// A stage of the kind over 47-862 MHz.
inline std::unique_ptr<TStadioAmplificatore> MakeStage(uint8_t kind) {
    auto stage = std::make_unique<TStadioAmplificatore>();
    stage->StageKind = kind;
    stage->StageName = QStringLiteral("Stage");
    stage->Gain = 30;
    stage->MaxOutput = 110;
    stage->Band = std::make_unique<TBanda>(47, 862);
    return stage;
}

// A library of roughly n items: device groups of 50 items of every kind (each with a few
// ports, stages, bands or values), each group with a sub-group, and cable groups of every
// kind with their tables.
inline std::unique_ptr<TLibreria> MakeLibrary(int n) {
    auto library = std::make_unique<TLibreria>();
    library->ShortDescription = QStringLiteral("Catalogo");
    library->Description = QStringLiteral("Catalogo generato");
    library->Author = QStringLiteral("Veltrano");
    library->Version = 7;
    library->Created = 45000.5;
    library->IsMainCatalogue = true;
    const int devices = n * 4 / 5;
    const int cables = n - devices;
    TGruppoDispositivi* group = nullptr;
    for (int i = 0; i < devices; ++i) {
        if (i % 50 == 0) {
            auto& top = static_cast<TGruppoDispositivi&>(
                library->DeviceGroups->Add(std::make_unique<TGruppoDispositivi>(
                    QStringLiteral("GRUPPO %1").arg(i / 50), QStringLiteral("d"))));
            group = &static_cast<TGruppoDispositivi&>(
                top.SubGroups->Add(std::make_unique<TGruppoDispositivi>(QStringLiteral("Sotto"), QString())));
        }
        const QString code = QStringLiteral("D%1").arg(i, 5, 10, QLatin1Char('0'));
        std::unique_ptr<TDispositivoLibreria> item;
        switch (i % 6) {
        case 0: {
            auto tap = MakeItem<TDerivatoreLibreria>(code, {cpIngresso, cpUscita, cpUscitaUtente});
            tap->IsOutlet = true;
            item = std::move(tap);
            break;
        }
        case 1: {
            auto amp = MakeItem<TAmplificatoreLibreria>(code, {cpIngresso, cpUscitaAmpli});
            amp->Stages->Add(MakeStage(skAmplifier));
            item = std::move(amp);
            break;
        }
        case 2: {
            auto source = MakeItem<TSorgenteSegnaleLibreria>(code, {cpUscitaSorgente});
            source->Bands->Add(47, 862);
            item = std::move(source);
            break;
        }
        case 3: {
            auto mod = MakeItem<TModulatoreLibreria>(code, {cpIngresso, cpUscitaSorgente});
            mod->InputFreqMin = 47;
            mod->InputFreqMax = 862;
            mod->OutputType = QStringLiteral("PAL");
            item = std::move(mod);
            break;
        }
        case 4: {
            auto rx = MakeItem<TRxOtticoLibreria>(code, {cpIngresso, cpUscitaSorgente});
            rx->RxValues = {1, 2, 3, 4, 5, 6};
            item = std::move(rx);
            break;
        }
        default: {
            auto connector = MakeItem<TConnettoreLibreria>(code);
            connector->Multiplicity = 1;
            item = std::move(connector);
            break;
        }
        }
        group->Items->Add(std::move(item));
    }
    TGruppoCavi* cableGroup = nullptr;
    for (int i = 0; i < cables; ++i) {
        if (i % 50 == 0)
            cableGroup = &static_cast<TGruppoCavi&>(library->CableGroups->Add(
                std::make_unique<TGruppoCavi>(QStringLiteral("Cavi %1").arg(i / 50), QString())));
        const QString code = QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0'));
        if (i % 2 == 0) {
            auto coax = MakeCable<TCavoCoassialeLibreria>(code);
            coax->Bands->Add(47, 862);
            coax->LossTable->Add(47, 4, QStringLiteral("47MHz"));
            coax->LossTable->Add(862, 18, QStringLiteral("862MHz"));
            cableGroup->Items->Add(std::move(coax));
        } else {
            auto graphic = MakeCable<TCavoGraficoMultiploLibreria>(code);
            graphic->ConductorCount = 4;
            graphic->GraphicValue = 2.5;
            cableGroup->Items->Add(std::move(graphic));
        }
    }
    library->SetLibraryId(library->Guid, true);
    return library;
}

} // namespace catkit
