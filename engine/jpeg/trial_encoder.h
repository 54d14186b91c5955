#pragma once
// Trials of a transformed picture: the stream a full compression with the picture's options
// writes at one quality, made by quantising the kept DCT results and entropy-coding them with
// libjpeg. Each trial has its own libjpeg objects and buffers and only reads the picture, so
// any number of trials of one picture may run at once on different threads.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/jpeg/transformed_picture.h"

namespace engine {

inline constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

struct TrialStream {
    std::vector<uint8_t> bytes;
    std::string error;  // libjpeg's message (or ours) when the trial failed; bytes are then empty
    bool Ok() const { return error.empty(); }
};

struct TrialSize {
    // The exact stream length, or with at_least a length the stream is known to reach (the
    // limit, or the lower bound that reached it).
    uint64_t bytes = 0;
    bool at_least = false;
    bool by_bound = false;  // at_least was decided by counting bits, before any byte was coded
    std::string error;
    bool Ok() const { return error.empty(); }
};

// The whole stream of a trial.
TrialStream EncodeTrial(const TransformedPicture& picture, int quality);

// The stream's length without keeping its bytes. Below `limit` the length is exact; from
// `limit` on the trial stops and reports at_least. For sequential streams, and when a limit
// is given, the coded bits are counted first: header, Huffman codes and the end marker are a
// lower bound of the length (only the stuffed zero bytes are missing), and a bound that
// reaches the limit ends the trial before anything is coded.
TrialSize MeasureTrial(const TransformedPicture& picture, int quality, uint64_t limit = kNoLimit);

}  // namespace engine
