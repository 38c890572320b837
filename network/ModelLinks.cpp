/*
 * Defines the UID registry pointer and fallback link methods that create nothing.
 */
#include "ModelLinks.h"

#include "Dispositivi.h"
#include "Figure.h"

TListPuntatori* ListaPuntatori = nullptr;

std::unique_ptr<TDispositivo> TProjectLink::CreateInsertDevice() {
    return nullptr;
}

TDeviceSymbol* TSheetLink::NewDeviceSymbol(TDeviceSymbol& like,
                                           std::vector<std::unique_ptr<TFigure>> members) {
    // Figures moved into members are freed on return.
    return nullptr;
}
