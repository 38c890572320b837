// The producer reached by name: its settings read and written through its setters, its state
// and its objects read only. The settings are not stored by this table (the report's own stream
// stores them).

#include "Producer.h"
#include "Reflection.h"

namespace {

using TProducerGet = std::function<TrpVariant(const TrpProducer&)>;

} // namespace

void RegisterProducerReflection() {
    using namespace TrfRTTIClassRegistry;
    if (FindRTTIClassByName(QStringLiteral("TrpProducer"))) return;
    RegisterReportOutputReflection();
    RegisterEnumTypeInfo(QStringLiteral("TrpFileType"), {QStringLiteral("ftComma"), QStringLiteral("ftTab"),
                                                          QStringLiteral("ftFixedLength"), QStringLiteral("ftCustom")});
    auto producer = MakeCommunicatorRTTI<TrpProducer>(QStringLiteral("TrpProducer"),
                                                      FindRTTIClassByName(QStringLiteral("TrpRelative")), false);
    TrfTable<TrpProducer> table(*producer);
    const auto flag = [&table](const QString& name, bool TrpProducer::*member) {
        table
            .Prop(
                name, rtBoolean, [member](const TrpProducer& p) { return TrpVariant(p.*member); },
                [member](TrpProducer& p, const TrpVariant& v) {
                    if (!p.Printing) p.*member = v.AsBoolean();
                })
            .NotStored();
    };
    const auto text = [&table](const QString& name, QString TrpProducer::*member) {
        table
            .Prop(
                name, rtString, [member](const TrpProducer& p) { return TrpVariant(p.*member); },
                [member](TrpProducer& p, const TrpVariant& v) {
                    if (!p.Printing) p.*member = v.AsString();
                })
            .NotStored();
    };
    const auto readOnly = [&table](const QString& name, TrfDataType type, TProducerGet get) {
        table.Prop(name, type, std::move(get), nullptr).NotStored();
    };
    // An object of the producer's: described by its class, not reached through this table.
    const auto object = [&table](const QString& name, const QString& className) {
        table.Prop(name, rtClass, [](const TrpProducer&) { return TrpVariant(); }, nullptr, TrpVariant(), className)
            .NotStored();
    };
    flag(QStringLiteral("AllowPrintToArchive"), &TrpProducer::AllowPrintToArchive);
    flag(QStringLiteral("AllowPrintToFile"), &TrpProducer::AllowPrintToFile);
    text(QStringLiteral("ArchiveFileName"), &TrpProducer::ArchiveFileName);
    readOnly(QStringLiteral("CurrentPage"), rtInteger, [](const TrpProducer& p) { return TrpVariant(p.CurrentPage); });
    table
        .Prop(
            QStringLiteral("DeviceType"), rtString, [](const TrpProducer& p) { return TrpVariant(p.DeviceType()); },
            [](TrpProducer& p, const TrpVariant& v) { p.SetDeviceType(v.AsString()); })
        .NotStored();
    readOnly(QStringLiteral("LanguageIndex"), rtInteger, [](const TrpProducer& p) { return TrpVariant(p.LanguageIndex); });
    flag(QStringLiteral("ModalCancelDialog"), &TrpProducer::ModalCancelDialog);
    flag(QStringLiteral("ModalPreview"), &TrpProducer::ModalPreview);
    object(QStringLiteral("Printer"), QStringLiteral("TrpPrinter"));
    object(QStringLiteral("Publisher"), QStringLiteral("TrpPublisher"));
    readOnly(QStringLiteral("Printing"), rtBoolean, [](const TrpProducer& p) { return TrpVariant(p.Printing); });
    readOnly(QStringLiteral("Producing"), rtBoolean, [](const TrpProducer& p) { return TrpVariant(p.Producing()); });
    flag(QStringLiteral("SavePrinterSetup"), &TrpProducer::SavePrinterSetup);
    flag(QStringLiteral("ShowCancelDialog"), &TrpProducer::ShowCancelDialog);
    flag(QStringLiteral("ShowPrintDialog"), &TrpProducer::ShowPrintDialog);
    text(QStringLiteral("TextFileName"), &TrpProducer::TextFileName);
    table
        .Prop(
            QStringLiteral("TextFileType"), rtEnum,
            [](const TrpProducer& p) { return TrpVariant(int64_t(p.TextFileType())); },
            [](TrpProducer& p, const TrpVariant& v) { p.SetTextFileType(TrpFileType(int(v.AsDouble()))); },
            TrpVariant(int64_t(ftComma)), QStringLiteral("TrpFileType"))
        .NotStored();
    if (const TrfClass* setup = FindRTTIClassByName(QStringLiteral("TrpPrinterSetup")))
        table.Owned<TrpPrinterSetup>(QStringLiteral("PrinterSetup"), setup,
                                     [](TrpProducer& p) { return &p.PrinterSetup(); })
            .NotStored();
    RegisterRTTIClass(std::move(producer));
}
