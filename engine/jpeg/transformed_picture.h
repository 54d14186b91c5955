#pragma once
// A picture taken through colour conversion, downsampling and the forward DCT once, kept as
// libjpeg's unquantised DCT results, so that each trial of a quality search only quantises and
// entropy-codes (see trial_encoder.h). Its trials are byte for byte the streams of a full
// compression with the same options and quality.
//
// The samples are libjpeg's own: a compression with the picture's options runs up to the DCT,
// which is taken over. The pixels are never copied; rows are fed top to bottom as they come:
//
//     PictureTransform transform;
//     if (!transform.Begin(width, height, 3, options)) ...  // transform.Error() says why
//     while (...) transform.WriteRows(rows, count);
//     std::optional<TransformedPicture> picture = transform.Finish();
//
// A finished picture is read-only: any number of threads may run trials of it at once.

#include <array>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "engine/encoder_options.h"
#include "engine/jpeg/block_quantizer.h"
#include "engine/picture_markers.h"
#include "platform/memory.h"

namespace engine {

// Whether trials of these options can come from a transformed picture. False when the library's
// DCT method cannot be reproduced exactly here (checked against the library once per process);
// the caller then compresses in full.
bool CanTransformOnce(const EncoderOptions& options);

// libjpeg's block layout of one component.
struct ComponentGeometry {
    int h_samp = 1;
    int v_samp = 1;
    uint32_t width_in_blocks = 0;
    uint32_t height_in_blocks = 0;
};

struct PictureGeometry {
    uint32_t width = 0;
    uint32_t height = 0;
    int components = 0;  // 3: RGB input coded as YCbCr; 1: grey
    int max_h_samp = 1;
    int max_v_samp = 1;
    uint32_t imcu_rows = 0;  // rows of fully interleaved MCUs
    std::array<ComponentGeometry, 3> component{};
};

// Room for the DCT results of all components at once: not cleared (the transform writes every
// result), and when large, in huge pages asked to be there before the first write, so that
// filling it takes a handful of page faults, not thousands (a fault costs microseconds, more in a
// virtual machine).
class CoefficientStore {
public:
    // False when the memory cannot be had.
    bool Allocate(size_t bytes);
    void* Data() const { return data_.get(); }
    size_t Bytes() const { return bytes_; }

private:
    platform::ByteBuffer data_;
    size_t bytes_ = 0;
};

class TransformedPicture {
public:
    const PictureGeometry& Geometry() const { return geometry_; }
    const EncoderOptions& Options() const { return options_; }
    // The density and colour profile every trial writes, as a full compression of the picture does.
    const PictureMarkers& Markers() const { return markers_; }
    // The method the DCT results come from (the library default resolved).
    J_DCT_METHOD DctMethod() const { return dct_method_; }
    FloatRounding Rounding() const { return rounding_; }

    // 64 results per block in natural order, blocks left to right, block rows top to bottom.
    // Integer methods fill IntegerBlocks, the float method FloatBlocks.
    const int16_t* IntegerBlocks(int component) const { return static_cast<const int16_t*>(Blocks(component)); }
    const float* FloatBlocks(int component) const { return static_cast<const float*>(Blocks(component)); }
    size_t CoefficientBytes() const { return store_.Bytes(); }

private:
    friend class PictureTransform;
    PictureGeometry geometry_;
    EncoderOptions options_;
    PictureMarkers markers_;
    J_DCT_METHOD dct_method_ = JDCT_ISLOW;
    FloatRounding rounding_ = FloatRounding::NearestEven;
    const void* Blocks(int component) const {
        return static_cast<const char*>(store_.Data()) + component_offset_[static_cast<size_t>(component)];
    }
    CoefficientStore store_;
    std::array<size_t, 3> component_offset_{};  // in bytes
};

class PictureTransform {
public:
    PictureTransform();
    ~PictureTransform();
    PictureTransform(const PictureTransform&) = delete;
    PictureTransform& operator=(const PictureTransform&) = delete;

    // `components` is 3 (RGB bytes) or 1 (grey bytes). Fails with libjpeg's own message for
    // options it refuses (sampling factors), as the full compression would.
    bool Begin(uint32_t width, uint32_t height, int components, const EncoderOptions& options,
               const PictureMarkers& markers = {});
    // `count` rows of width * components bytes each, packed, continuing from the last call.
    bool WriteRows(const uint8_t* rows, uint32_t count);
    // After the last row; the transform can then Begin again.
    std::optional<TransformedPicture> Finish();

    // Why the last call failed. After a failure the transform must Begin again.
    const std::string& Error() const { return error_; }

private:
    struct Run;
    bool Fail(std::string message);

    std::unique_ptr<Run> run_;
    std::string error_;
};

}  // namespace engine
