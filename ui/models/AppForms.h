#pragma once
// The contracts of the program's own forms, which the main window and the forms themselves
// ask for (the model's forms have theirs beside the operations that show them).

#include "FormNames.h"
#include "UIServices.h"

#include <cstdint>

// The about box: what it shows.
struct TAboutForm : TFormContract<TAboutForm> {
    QString FormName() const override { return FormNames::About; }
    int32_t LibraryVersion = 0; // the main catalogue's version number
};
