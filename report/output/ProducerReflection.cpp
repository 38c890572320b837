// The producer reached by name: its settings read and written through its setters, its state
// and its objects read only. The settings are not stored by this table (the report's own stream
// stores them).

#include "Producer.h"
#include "Reflection.h"

#include <type_traits>

namespace {

using TProducerGet = std::function<TrpVariant(const TrpProducer&)>;

} // namespace

// Three local helpers cover the recurring shapes (a plain member, a value without a setter, a
// described object), and the properties that need more are written out in full. The accessors take
// the producer as an argument, so one table serves all instances.
void RegisterProducerReflection() {
    using namespace TrfRTTIClassRegistry;
    // A class already registered ends the call here, so constructing further producers costs one
    // lookup by name.
    if (FindRTTIClassByName(QStringLiteral("TrpProducer"))) return;
    // Runs before the lookups of TrpRelative and TrpPrinterSetup below, which find only what is
    // registered by then.
    RegisterReportOutputReflection();
    RegisterEnumTypeInfo(QStringLiteral("TrpFileType"), {QStringLiteral("ftComma"), QStringLiteral("ftTab"),
                                                          QStringLiteral("ftFixedLength"), QStringLiteral("ftCustom")});
    auto producer = MakeCommunicatorRTTI<TrpProducer>(QStringLiteral("TrpProducer"),
                                                      FindRTTIClassByName(QStringLiteral("TrpRelative")), false);
    TrfTable<TrpProducer> table(*producer);
    // A setting kept in a member (a flag or a text): ignored while printing.
    const auto setting = [&table]<class V>(const QString& name, V TrpProducer::*member) {
        // V is deduced from the member pointer: &TrpProducer::ModalPreview gives bool and
        // rtBoolean, &TrpProducer::TextFileName gives QString and rtString. Anything but bool is
        // treated as text, so a number must not be passed here.
        table
            .Prop(
                name, std::is_same_v<V, bool> ? rtBoolean : rtString,
                [member](const TrpProducer& p) { return TrpVariant(p.*member); },
                [member](TrpProducer& p, const TrpVariant& v) {
                    // The write is dropped without an error, so a caller that must know reads the
                    // value back.
                    if (p.Printing) return;
                    // The choice is made at compile time, as each instance of the lambda must
                    // compile for its one member type.
                    if constexpr (std::is_same_v<V, bool>) p.*member = v.AsBoolean();
                    else p.*member = v.AsString();
                })
            .NotStored();
    };
    const auto readOnly = [&table](const QString& name, TrfDataType type, TProducerGet get) {
        table.Prop(name, type, std::move(get), nullptr).NotStored();
    };
    // An object of the producer's: described by its class, not reached through this table.
    const auto object = [&table](const QString& name, const QString& className) {
        // The getter yields an empty variant; only the class name tells a reader what the property
        // is.
        table.Prop(name, rtClass, [](const TrpProducer&) { return TrpVariant(); }, nullptr, TrpVariant(), className)
            .NotStored();
    };
    setting(QStringLiteral("AllowPrintToArchive"), &TrpProducer::AllowPrintToArchive);
    setting(QStringLiteral("AllowPrintToFile"), &TrpProducer::AllowPrintToFile);
    setting(QStringLiteral("ArchiveFileName"), &TrpProducer::ArchiveFileName);
    readOnly(QStringLiteral("CurrentPage"), rtInteger, [](const TrpProducer& p) { return TrpVariant(p.CurrentPage); });
    // No test of Printing here: SetDeviceType decides what a write does, and being virtual it runs
    // a derived report's override.
    table
        .Prop(
            QStringLiteral("DeviceType"), rtString, [](const TrpProducer& p) { return TrpVariant(p.DeviceType()); },
            [](TrpProducer& p, const TrpVariant& v) { p.SetDeviceType(v.AsString()); })
        .NotStored();
    readOnly(QStringLiteral("LanguageIndex"), rtInteger, [](const TrpProducer& p) { return TrpVariant(p.LanguageIndex); });
    setting(QStringLiteral("ModalCancelDialog"), &TrpProducer::ModalCancelDialog);
    setting(QStringLiteral("ModalPreview"), &TrpProducer::ModalPreview);
    object(QStringLiteral("Printer"), QStringLiteral("TrpPrinter"));
    object(QStringLiteral("Publisher"), QStringLiteral("TrpPublisher"));
    readOnly(QStringLiteral("Printing"), rtBoolean, [](const TrpProducer& p) { return TrpVariant(p.Printing); });
    readOnly(QStringLiteral("Producing"), rtBoolean, [](const TrpProducer& p) { return TrpVariant(p.Producing()); });
    setting(QStringLiteral("SavePrinterSetup"), &TrpProducer::SavePrinterSetup);
    setting(QStringLiteral("ShowCancelDialog"), &TrpProducer::ShowCancelDialog);
    setting(QStringLiteral("ShowPrintDialog"), &TrpProducer::ShowPrintDialog);
    setting(QStringLiteral("TextFileName"), &TrpProducer::TextFileName);
    // The value travels as the enumeration's number, and a fraction is cut off on writing: 1.9
    // becomes 1. SetTextFileType ignores the write while printing. The default matches the
    // producer's initial ftComma.
    table
        .Prop(
            QStringLiteral("TextFileType"), rtEnum,
            [](const TrpProducer& p) { return TrpVariant(int64_t(p.TextFileType())); },
            [](TrpProducer& p, const TrpVariant& v) { p.SetTextFileType(TrpFileType(int(v.AsDouble()))); },
            TrpVariant(int64_t(ftComma)), QStringLiteral("TrpFileType"))
        .NotStored();
    // Without a registered TrpPrinterSetup the property is left out, and the rest of the table
    // still stands.
    if (const TrfClass* setup = FindRTTIClassByName(QStringLiteral("TrpPrinterSetup")))
        table.Owned<TrpPrinterSetup>(QStringLiteral("PrinterSetup"), setup,
                                     [](TrpProducer& p) { return &p.PrinterSetup(); })
            .NotStored();
    // Must stay last: the table fills the class through a reference, and the move leaves the local
    // pointer empty.
    RegisterRTTIClass(std::move(producer));
}
