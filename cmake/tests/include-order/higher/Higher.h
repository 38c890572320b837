#pragma once
// The higher subject's header, which the lower subject may not include.

#include "Lower.h"

struct THigher : TLower {};
