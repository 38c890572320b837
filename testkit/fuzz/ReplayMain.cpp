// The main of a folder's fuzz targets in the ordinary build: it replays inputs through one
// target's entry point instead of searching for new ones, so that every fuzz target is compiled
// with the rest of the program (and cannot stop compiling unseen) and its seed inputs are run by
// the tests. The first argument names the target; the others are files or folders (every
// regular file in them, in name order); with none, a few small inputs that every reader must
// refuse or take without harm.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "ReplayEntries.h"

namespace {

// A seed is a small file; a larger one is a mistake in the seed folder, not an input to replay.
constexpr std::uintmax_t MaxSeedBytes = 16u << 20;

const TFuzzEntry* Target = nullptr;

bool Replay(const std::vector<uint8_t>& bytes) {
    // A copy of exactly the input's size, so that a reader running past its end is caught by
    // the sanitizers where they are on.
    std::vector<uint8_t> input(bytes);
    Target->testOneInput(input.empty() ? nullptr : input.data(), input.size());
    return true;
}

bool ReplayFile(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > MaxSeedBytes) {
        std::fprintf(stderr, "%s: not a seed of at most %ju bytes\n", path.c_str(), MaxSeedBytes);
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof()) {
        std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
        return false;
    }
    return Replay(bytes);
}

} // namespace

int main(int argc, char** argv) {
    for (std::size_t i = 0; argc >= 2 && i < OndaFuzzEntryCount; ++i)
        if (std::string_view(argv[1]) == OndaFuzzEntries[i].name) Target = &OndaFuzzEntries[i];
    if (!Target) {
        std::fprintf(stderr, "usage: %s TARGET [FILE|FOLDER]...\nTARGET is one of:", argv[0]);
        for (std::size_t i = 0; i < OndaFuzzEntryCount; ++i) std::fprintf(stderr, " %s", OndaFuzzEntries[i].name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    // The target's name leaves the arguments, as if the program were the target alone.
    argv[1] = argv[0];
    --argc;
    ++argv;
    if (Target->initialize) Target->initialize(&argc, &argv);
    int replayed = 0;
    if (argc < 2) {
        const std::vector<std::vector<uint8_t>> inputs = {
            {}, {0}, std::vector<uint8_t>(64, 0xff), std::vector<uint8_t>(64, 0),
            {'{', '[', '"', '\\', '\n', '\r', '0', '-', '1', 'e', '9', '9', '9'}};
        for (const auto& input : inputs) replayed += Replay(input);
    }
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
        } else {
            files.push_back(path);
        }
        for (const auto& file : files) {
            if (!ReplayFile(file)) return 1;
            ++replayed;
        }
    }
    std::printf("%d inputs replayed\n", replayed);
    return 0;
}
