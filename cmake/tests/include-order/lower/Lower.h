#pragma once
// The lower subject's header, which the higher subject may include.

struct TLower {};
