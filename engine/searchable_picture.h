#pragma once
// A picture ready for its search, and the trials the search runs on it: transformed once when
// the encoder options allow it (each trial then only quantises and codes), otherwise its
// prepared pixels, compressed whole at every trial. Which of the two it holds stays inside the
// engine.

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/encoder_options.h"
#include "engine/jpeg_trials.h"
#include "engine/prepared_picture.h"

namespace engine {

class TransformedPicture;

class SearchablePicture {
public:
    explicit SearchablePicture(PreparedPicture prepared);
    explicit SearchablePicture(std::unique_ptr<TransformedPicture> transformed);
    SearchablePicture(SearchablePicture&&) noexcept;
    SearchablePicture& operator=(SearchablePicture&&) noexcept;
    ~SearchablePicture();

    uint32_t Width() const;
    uint32_t Height() const;
    // Lets go of the picture's memory (a shrink makes its smaller pictures from the whole one);
    // nothing may be asked of it afterwards.
    void Release();

private:
    friend class PictureTrials;
    std::unique_ptr<TransformedPicture> transformed_;
    std::optional<PreparedPicture> prepared_;
};

// Transformed once when the options allow it and the transform takes the picture (the pixels are
// then let go); otherwise the prepared picture as it is.
SearchablePicture MakeSearchable(PreparedPicture picture, const EncoderOptions& options);

// The trials of one searchable picture, which must outlive them.
class PictureTrials {
public:
    PictureTrials(const SearchablePicture& picture, const EncoderOptions& options);
    const QualityTrials& Trials() const;
    // Trials at once for `cores`, held to what memory allows.
    int32_t TrialsAtOnce(int32_t cores) const;

private:
    std::optional<TransformedTrials> fast_;
    std::optional<JpegTrials> full_;
};

}  // namespace engine
