#include "ModelLinks.h"

#include "Dispositivi.h"

TListPuntatori* ListaPuntatori = nullptr;

std::unique_ptr<TDispositivo> TProjectLink::CreateInsertDevice() {
    return nullptr;
}
