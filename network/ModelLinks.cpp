#include "ModelLinks.h"

TListPuntatori* ListaPuntatori = nullptr;
