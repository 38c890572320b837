#pragma once
// The registration of the print forms with the Qt UI services' form registry: the schematic
// print under FormNames::StampaSchema, the test-point print under StampaTestPoint and the bill of
// materials and quote under StampaPreventivi. The environment must outlive the registry's forms.

class TFormRegistry;
class TPrintEnvironment;

void RegisterPrintForms(TFormRegistry& registry, TPrintEnvironment& environment);
