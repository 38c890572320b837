#pragma once
// The registration of the print forms with the Qt UI services' form registry: the schematic
// print under FormNames::StampaSchema, the test-point print under StampaTestPoint and the bill of
// materials and quote under StampaPreventivi, and the program's preview window as the report
// engine's previewer (after the engine's own forms are registered). The environment must outlive
// the registry's forms and every preview.

class TFormRegistry;
class TPrintEnvironment;

void RegisterPrintForms(TFormRegistry& registry, TPrintEnvironment& environment);
