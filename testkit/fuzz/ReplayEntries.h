#pragma once
// The fuzz targets of one replay program: each target's entry points, renamed after it by the
// build (see onda_fuzz in cmake/Onda.cmake), found by the target's name.
#include <cstddef>
#include <cstdint>
#include <iterator>

struct TFuzzEntry {
    const char* name;
    int (*testOneInput)(const uint8_t* data, size_t size);
    int (*initialize)(int* argc, char*** argv); // null when the target needs no start
};

extern const TFuzzEntry OndaFuzzEntries[];
extern const std::size_t OndaFuzzEntryCount;
