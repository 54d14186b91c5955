#pragma once
// Trials of a transformed picture: the stream a full compression with the picture's options
// writes at one quality, made by quantising the kept DCT results and entropy-coding them with
// libjpeg. Each trial has its own libjpeg objects and buffers and only reads the picture, so
// any number of trials of one picture may run at once on different threads.

#include <cstdint>
#include <limits>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/jpeg/transformed_picture.h"

namespace engine {

inline constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

struct TrialBytes {
    std::vector<uint8_t> bytes;
    std::string error;  // libjpeg's message (or ours) when the trial failed; bytes are then empty
    bool Ok() const { return error.empty(); }
};

struct TrialLength {
    // The exact stream length, or with at_least a length the stream is known to reach (the
    // limit, or the lower bound that reached it).
    uint64_t bytes = 0;
    bool at_least = false;
    bool by_bound = false;  // at_least was decided by counting bits, before any byte was coded
    // With at_least, the length expected of the whole stream from the share of the picture's
    // rows counted or coded when the trial stopped (sequential streams; 0 otherwise).
    uint64_t expected = 0;
    std::string error;
    bool Ok() const { return error.empty(); }
};

// Whether a measure counts the coded bits of a sequential stream before coding it.
enum class CountFirst {
    // Only where the counts are needed anyway: optimised tables are built from them, which
    // spares libjpeg its statistics pass. With standard tables counting costs about as much as
    // coding (libjpeg-turbo codes with SIMD), and a coding trial stops at the limit anyway.
    WhenItPays,
    // Every sequential stream with a limit: the bound then always comes before any coding.
    Always,
    // Sequential streams with a limit and standard tables count row by row, quantising as they
    // go (row_bit_count.h), only until the bound reaches the limit: a proof that the stream does
    // not fit at a fraction of the cost of coding it, the stopped trial reporting the limit.
    // Only a stream that may fit is coded; optimised tables are counted as with WhenItPays.
    ToTheLimit,
};

// The whole stream of a trial.
TrialBytes EncodeTrial(const TransformedPicture& picture, int quality);

// The stream's length without keeping its bytes. Below `limit` the length is exact; from
// `limit` on the trial stops and reports at_least (so "fits" means bytes < limit). When a
// sequential stream's bits are counted first (see CountFirst) and a limit is given, header,
// Huffman codes and end marker make a lower bound of the length (only the zero bytes stuffed
// after 0xFF are missing), and a bound that reaches the limit ends the trial before any coding.
TrialLength MeasureTrial(const TransformedPicture& picture, int quality, uint64_t limit = kNoLimit,
                         CountFirst count_first = CountFirst::WhenItPays);

// A trial as a quality search runs it: measured up to `limit` as MeasureTrial measures, and
// with keep_bytes the stream itself whenever it ends below the limit, so that the trial that
// fits needs no second compression. A stop abandons the trial between rows of MCUs.
struct TrialRequest {
    uint64_t limit = kNoLimit;
    bool keep_bytes = false;
    CountFirst count_first = CountFirst::WhenItPays;
    std::stop_token stop;
};

struct TrialOutcome {
    TrialLength length;
    bool abandoned = false;        // stopped before it ended; nothing else is known
    std::vector<uint8_t> stream;   // with keep_bytes and a length below the limit
};

TrialOutcome RunQualityTrial(const TransformedPicture& picture, int quality, const TrialRequest& request);

}  // namespace engine
