#pragma once
// The registration of the print forms with the Qt UI services' form registry: the schematic
// print under FormNames::StampaSchema (the test-point and quote prints join beside it). The
// environment must outlive the registry's forms.

class TFormRegistry;
class TPrintEnvironment;

void RegisterPrintForms(TFormRegistry& registry, TPrintEnvironment& environment);
