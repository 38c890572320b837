#pragma once
// The registration of the program's forms with the Qt UI services' registry: one explicit call
// per group of forms, made once at start-up.

class TFormRegistry;
class TListStandardTV;

// The parameter forms of the devices, cables and test points, the data sheet of an article and
// the advanced searches of the catalogue. The plans are the program's built-in channel plans,
// which the source and modulator forms pick channels from (read only).
void RegisterDeviceForms(TFormRegistry& registry, const TListStandardTV& plans);
// The forms of the main window's commands: the sheet and its scale, the find criteria, the about box,
// the text of a text figure and the font picker; the pages and wizards of opening a project: the
// older-schema conversion page, the notice of modified articles, the obsolete products wizard
// and the nation wizard.
void RegisterApplicationForms(TFormRegistry& registry);
// The forms of the settings and of the project's data: the options and limits, the financial
// parameters, the project's properties and activities, the custom products and the price
// overrides with their product search.
void RegisterSettingsForms(TFormRegistry& registry);
