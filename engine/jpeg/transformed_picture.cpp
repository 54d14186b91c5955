/*
 * Runs a libjpeg compression only as far as the DCT: the coefficient controller's compress_data is
 * replaced, so each row of MCUs libjpeg hands over is transformed into one preallocated store, and
 * nothing is quantised or coded. Begin checks the picture and options, starts a sequential
 * compression whose headers go to a discarding destination, copies the geometry libjpeg chose,
 * lays every component's blocks end to end in the store, and installs CaptureRowOfMcus with a
 * DctCapture in client_data. WriteRows then feeds scanlines until the picture's height is reached,
 * and Finish checks that every row and every row of MCUs arrived before handing out the
 * TransformedPicture. Each libjpeg call sits in a small function that sets the CollectedError
 * recovery point, so a libjpeg error comes back as false with its message, and Fail drops the run.
 */
#include "engine/jpeg/transformed_picture.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <new>

#include <jpegint.h>  // the coefficient controller interface

#include "engine/jpeg/collected_error.h"
#include "engine/jpeg/dct_reproduction.h"
#include "engine/jpeg/encoder_setup.h"
#include "engine/jpeg/raw_dct.h"

namespace engine {
namespace {

// What the taken-over coefficient step of the compression needs; plain data, as libjpeg errors
// may jump over the frames that use it.
struct DctCapture {
    PictureGeometry geometry;
    J_DCT_METHOD method;
    uint32_t imcu_row;  // the next row of MCUs libjpeg hands over
    VectorUnit unit;
    int16_t* integer[3];
    float* floating[3];
};

// Takes the place of libjpeg's coefficient controller during the transform: called once per
// row of MCUs with the downsampled, edge-extended samples of every component. Blocks past a
// component's real blocks are the padding a compression invents from coefficients; they are
// not kept.
boolean CaptureRowOfMcus(j_compress_ptr cinfo, JSAMPIMAGE samples) {
    DctCapture* capture = static_cast<DctCapture*>(cinfo->client_data);
    // Counts the handovers; Finish compares the count with the picture's rows of MCUs.
    const uint32_t imcu_row = capture->imcu_row++;
    for (int c = 0; c < capture->geometry.components; ++c) {
        const ComponentGeometry& component = capture->geometry.component[c];
        for (int y = 0; y < component.v_samp; ++y) {
            const uint32_t block_row = imcu_row * static_cast<uint32_t>(component.v_samp) + static_cast<uint32_t>(y);
            // E.g. height_in_blocks 5 with v_samp 2: row of MCUs 2 covers block rows 4 and 5, and
            // only row 4 is kept.
            if (block_row >= component.height_in_blocks) break;
            // samples[c] holds v_samp × DCTSIZE sample rows, and block row y starts at sample row
            // y × DCTSIZE.
            const JSAMPROW* rows = samples[c] + y * DCTSIZE;
            // An offset in coefficients: block_row × width_in_blocks blocks of DCTSIZE2 each.
            const size_t first = static_cast<size_t>(block_row) * component.width_in_blocks * DCTSIZE2;
            if (capture->method != JDCT_FLOAT) {
                // Starting at column 0 and taking width_in_blocks blocks leaves out the padding
                // columns to the right.
                IntegerBlockDcts(capture->method, rows, 0, component.width_in_blocks, capture->integer[c] + first,
                                 capture->unit);
                continue;
            }
            for (uint32_t x = 0; x < component.width_in_blocks; ++x) {
                // Block x starts x × DCTSIZE samples into each row.
                FloatBlockDct(rows, x * DCTSIZE, capture->floating[c] + first + static_cast<size_t>(x) * DCTSIZE2);
            }
        }
    }
    return TRUE;
}

// The headers written before the first row need somewhere to go.
struct DiscardDestination {
    jpeg_destination_mgr manager;  // first, so that cinfo->dest is the whole record
    JOCTET buffer[256];
};

void OfferDiscardBuffer(j_compress_ptr cinfo) {
    DiscardDestination* destination = reinterpret_cast<DiscardDestination*>(cinfo->dest);
    destination->manager.next_output_byte = destination->buffer;
    destination->manager.free_in_buffer = sizeof destination->buffer;
}

boolean DiscardBuffer(j_compress_ptr cinfo) {
    // The bytes are dropped: the whole buffer is offered again each time.
    OfferDiscardBuffer(cinfo);
    return TRUE;
}

void DiscardNothing(j_compress_ptr) {}

}  // namespace

// Holds everything libjpeg points into (error manager, destination, capture) on the heap, so those
// addresses stay fixed for the whole transform. created is set only once jpeg_create_compress has
// run, so the destructor never destroys a compress object that was never made.
struct PictureTransform::Run {
    jpeg_compress_struct cinfo{};
    CollectedError error{};
    bool created = false;
    DiscardDestination discard{};
    DctCapture capture{};
    TransformedPicture picture;
    std::vector<JSAMPROW> row_pointers;

    ~Run() {
        if (created) jpeg_destroy_compress(&cinfo);
    }
};

namespace {

struct StartJob {
    uint32_t width;
    uint32_t height;
    int components;
    const EncoderOptions* options;
};

// Starts a compression that shapes the samples as the full compression does. Progression,
// Huffman optimisation and the tables do not touch the samples and are left out: a single
// sequential pass keeps libjpeg from buffering the whole picture. Plain data only: libjpeg errors
// jump back here.
bool StartCompression(jpeg_compress_struct* cinfo, CollectedError* error, DiscardDestination* discard, bool* created,
                      const StartJob* job) {
    cinfo->err = InstallCollectedError(error);
    // Errors raised by the libjpeg calls below return here with false; only plain data lives in
    // this frame, so the jump skips no destructor.
    if (setjmp(error->recovery)) return false;
    jpeg_create_compress(cinfo);
    *created = true;
    discard->manager.init_destination = OfferDiscardBuffer;
    discard->manager.empty_output_buffer = DiscardBuffer;
    discard->manager.term_destination = DiscardNothing;
    cinfo->dest = &discard->manager;
    SetInputFormat(cinfo, job->width, job->height, job->components);
    ApplySampleOptions(cinfo, *job->options);
    // The headers this writes go to the discard destination.
    jpeg_start_compress(cinfo, TRUE);
    return true;
}

bool WriteScanlines(jpeg_compress_struct* cinfo, CollectedError* error, JSAMPROW* rows, uint32_t count) {
    // Set again here, since the recovery point of StartCompression's frame is gone once it
    // returns.
    if (setjmp(error->recovery)) return false;
    uint32_t written = 0;
    while (written < count) written += jpeg_write_scanlines(cinfo, rows + written, count - written);
    return true;
}

}  // namespace

bool CoefficientStore::Allocate(size_t bytes) {
    // At least one byte is asked for, so an empty store still gets memory, while bytes_ keeps the
    // real size.
    data_ = platform::TryAllocate(std::max<size_t>(bytes, 1));
    bytes_ = data_ ? bytes : 0;
    if (data_) platform::FillAhead(data_.get(), bytes);
    return data_ != nullptr;
}

bool CanTransformOnce(const EncoderOptions& options) {
    const DctReproduction& library = LibraryDctReproduction();
    // Only DCT methods whose library results are reproduced exactly may be transformed once;
    // anything else gives false.
    switch (LibraryDctMethod(options.dct_method)) {
        case JDCT_ISLOW: return library.slow_integer;
        case JDCT_IFAST: return library.fast_integer;
        case JDCT_FLOAT: return library.floating;
    }
    return false;
}

PictureTransform::PictureTransform() = default;
PictureTransform::~PictureTransform() = default;

bool PictureTransform::Fail(std::string message) {
    run_.reset();
    error_ = std::move(message);
    return false;
}

bool PictureTransform::Begin(uint32_t width, uint32_t height, int components, const EncoderOptions& options,
                             const PictureMarkers& markers) {
    run_.reset();
    error_.clear();
    if (width == 0 || height == 0) return Fail("the picture is empty");
    if (components != 1 && components != 3) return Fail("only grey and RGB pictures can be transformed");
    if (!CanTransformOnce(options)) return Fail("this DCT method cannot be reproduced exactly; compress in full");
    try {
        run_ = std::make_unique<Run>();
        Run& run = *run_;
        const StartJob job{width, height, components, &options};
        if (!StartCompression(&run.cinfo, &run.error, &run.discard, &run.created, &job)) return Fail(run.error.message);

        PictureGeometry& geometry = run.picture.geometry_;
        geometry.width = width;
        geometry.height = height;
        geometry.components = components;
        geometry.max_h_samp = run.cinfo.max_h_samp_factor;
        geometry.max_v_samp = run.cinfo.max_v_samp_factor;
        geometry.imcu_rows = run.cinfo.total_iMCU_rows;
        run.picture.options_ = options;
        run.picture.markers_ = markers;
        run.picture.dct_method_ = run.cinfo.dct_method;
        run.picture.rounding_ = LibraryDctReproduction().float_rounding;
        run.capture.method = run.cinfo.dct_method;
        run.capture.unit = FastestVectorUnit();
        // E.g. a grey 100 × 100 picture has 13 × 13 blocks, which take 13 × 13 × 64 × 2 = 21632
        // bytes as integers.
        const size_t result_bytes = run.capture.method == JDCT_FLOAT ? sizeof(float) : sizeof(int16_t);
        size_t bytes = 0;
        for (int c = 0; c < components; ++c) {
            const jpeg_component_info& info = run.cinfo.comp_info[c];
            geometry.component[c] = {info.h_samp_factor, info.v_samp_factor, info.width_in_blocks, info.height_in_blocks};
            // Each component's offset is the total bytes of the components before it.
            run.picture.component_offset_[c] = bytes;
            bytes += static_cast<size_t>(info.width_in_blocks) * info.height_in_blocks * DCTSIZE2 * result_bytes;
        }
        CoefficientStore& store = run.picture.store_;
        if (!store.Allocate(bytes)) return Fail("not enough memory for the DCT results of the picture");
        for (int c = 0; c < components; ++c) {
            char* first = static_cast<char*>(store.Data()) + run.picture.component_offset_[c];
            if (run.capture.method == JDCT_FLOAT) {
                run.capture.floating[c] = reinterpret_cast<float*>(first);
            } else {
                run.capture.integer[c] = reinterpret_cast<int16_t*>(first);
            }
        }
        // The capture keeps its own copy of the geometry for the callback.
        run.capture.geometry = geometry;
        run.cinfo.client_data = &run.capture;
        // Replaced only after jpeg_start_compress has prepared the pass, so every row of MCUs from
        // here on reaches CaptureRowOfMcus.
        run.cinfo.coef->compress_data = CaptureRowOfMcus;
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory for the DCT results of the picture");
    }
    return true;
}

bool PictureTransform::WriteRows(const uint8_t* rows, uint32_t count) {
    if (!run_) return Fail("the transform has not begun");
    Run& run = *run_;
    const PictureGeometry& geometry = run.picture.geometry_;
    // next_scanline is the number of rows libjpeg has taken, so too many rows are refused before
    // any is written.
    if (count > geometry.height - run.cinfo.next_scanline) return Fail("more rows than the picture has");
    if (count == 0) return true;
    // Rows are packed tightly: width × components bytes each.
    const size_t row_bytes = static_cast<size_t>(geometry.width) * static_cast<size_t>(geometry.components);
    try {
        run.row_pointers.resize(count);
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory for the row list");
    }
    // libjpeg only reads the rows; its interface is not const-correct.
    for (uint32_t i = 0; i < count; ++i) run.row_pointers[i] = const_cast<JSAMPROW>(rows + i * row_bytes);
    if (!WriteScanlines(&run.cinfo, &run.error, run.row_pointers.data(), count)) return Fail(run.error.message);
    return true;
}

std::optional<TransformedPicture> PictureTransform::Finish() {
    if (!run_) {
        Fail("the transform has not begun");
        return std::nullopt;
    }
    Run& run = *run_;
    if (run.cinfo.next_scanline < run.picture.geometry_.height) {
        Fail("the picture is missing rows");
        return std::nullopt;
    }
    if (run.capture.imcu_row != run.picture.geometry_.imcu_rows) {
        Fail("libjpeg did not hand over every row of blocks");
        return std::nullopt;
    }
    // The picture is moved out before the run is dropped, which destroys the compress object.
    std::optional<TransformedPicture> picture(std::move(run.picture));
    run_.reset();
    return picture;
}

}  // namespace engine
