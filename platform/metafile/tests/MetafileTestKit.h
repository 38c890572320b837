// What the metafile tests share: the colours they draw and probe with, and a metafile's record
// types in their order.
#pragma once

#include "Metafile.h"

#include <cstdint>
#include <vector>

inline constexpr TColor Red = 0x0000FF;
inline constexpr TColor Green = 0x00C000;
inline constexpr TColor Blue = 0xFF0000;

inline std::vector<uint32_t> Types(const TMetafile& m) {
    std::vector<uint32_t> types;
    for (const TMetafileRecord& r : m.Records())
        types.push_back(r.Type);
    return types;
}
