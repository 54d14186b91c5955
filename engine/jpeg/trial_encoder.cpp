#include "engine/jpeg/trial_encoder.h"

#include <csetjmp>
#include <algorithm>
#include <cstring>
#include <new>

#include <jerror.h>
#include <jpegint.h>  // the coefficient controller and entropy coder interfaces

#include "engine/jpeg/block_quantizer.h"
#include "engine/jpeg/collected_error.h"
#include "engine/jpeg/encoder_setup.h"
#include "engine/jpeg/huffman_bit_count.h"
#include "engine/jpeg/row_bit_count.h"
#include "engine/jpeg/scan_blocks.h"
#include "engine/jpeg/stream_destinations.h"

// Exported by libjpeg but declared only in its private headers: the optimal table builder of
// its Huffman coder.
extern "C" void jpeg_gen_optimal_table(j_compress_ptr cinfo, JHUFF_TBL* htbl, long freq[]);

namespace engine {
namespace {

// Setjmp values besides libjpeg's errors (1) and a reached limit (kLimitReached).
constexpr int kBoundReached = 3;
constexpr int kDivisorWraps = 4;
constexpr int kAbandoned = kFirstFreeJump;

// The trial's coefficient controller, in place of the one jpeg_write_coefficients installs:
// it hands libjpeg's entropy coder the quantised blocks row of MCUs by row of MCUs. Plain data.
struct TrialCoefficients {
    jpeg_c_coef_controller pub;  // first, so that cinfo->coef is the whole record
    QuantizedRows* rows;
    JBLOCK* padding;
    ScanLayout scan;
    uint32_t imcu_row;
    // A measure's destination (null when the bytes are kept), armed once the headers are
    // written; then, for sequential streams, the lower bound is checked before the first coded
    // byte.
    CountingDestination* counting;
    bool check_bound;
    int64_t coded_bits;
    uint64_t bound;
    // A sequential measure with standard tables counts its bits row by row up to the limit
    // before coding, once the headers are written.
    bool count_to_limit;
    uint32_t rows_counted;     // by a count that reached the limit,
    uint64_t bytes_counted;    // and the bytes it had counted then (at least the limit)
    SymbolCosts* costs;  // one per component, priced for the count
    int16_t* dc_values;  // the count's room for a row of MCUs' DC values
    const std::stop_token* stop;  // abandons the trial between rows of MCUs
};

[[noreturn]] void Abandon(j_compress_ptr cinfo) {
    std::longjmp(reinterpret_cast<CollectedError*>(cinfo->err)->recovery, kAbandoned);
}

TrialCoefficients* Coefficients(j_compress_ptr cinfo) { return reinterpret_cast<TrialCoefficients*>(cinfo->coef); }

void StartCoefficientPass(j_compress_ptr cinfo, J_BUF_MODE mode) {
    if (mode != JBUF_CRANK_DEST) RaiseJpegError(reinterpret_cast<j_common_ptr>(cinfo), JERR_BAD_BUFFER_MODE);
    TrialCoefficients* coefficients = Coefficients(cinfo);
    int components[MAX_COMPS_IN_SCAN];
    for (int s = 0; s < cinfo->comps_in_scan; ++s) components[s] = cinfo->cur_comp_info[s]->component_index;
    const PictureGeometry& geometry = coefficients->rows->picture->Geometry();
    if (!LayOutScan(geometry, components, cinfo->comps_in_scan, &coefficients->scan) ||
        coefficients->scan.mcus_per_row != cinfo->MCUs_per_row || coefficients->scan.blocks_in_mcu != cinfo->blocks_in_MCU) {
        RaiseJpegError(reinterpret_cast<j_common_ptr>(cinfo), JERR_BAD_MCU_SIZE);
    }
    coefficients->imcu_row = 0;
}

// Counts the rows' bits until headers, bits and end marker reach the limit: then the stream
// cannot fit, and nothing need be coded. False when the count ends below the limit, or meets a
// block the coder must show what it makes of.
bool CountReachesTheLimit(j_compress_ptr cinfo, TrialCoefficients* coefficients) {
    RowBitCounter counter{};
    counter.picture = coefficients->rows->picture;
    counter.scan = coefficients->scan;
    counter.unit = coefficients->rows->unit;
    counter.dc_values = coefficients->dc_values;
    for (int s = 0; s < cinfo->comps_in_scan; ++s) {
        const jpeg_component_info& component = *cinfo->cur_comp_info[s];
        const JHUFF_TBL* dc = cinfo->dc_huff_tbl_ptrs[component.dc_tbl_no];
        const JHUFF_TBL* ac = cinfo->ac_huff_tbl_ptrs[component.ac_tbl_no];
        if (dc == nullptr || ac == nullptr) return false;
        const int c = component.component_index;
        PriceSymbols(*dc, *ac, &coefficients->costs[c]);
        counter.costs[c] = &coefficients->costs[c];
        counter.quantizer[c] = coefficients->rows->quantizer[c];
    }
    const uint64_t headers = CountedBytes(*coefficients->counting);
    const uint64_t limit = coefficients->counting->limit;
    const uint32_t rows = coefficients->rows->picture->Geometry().imcu_rows;
    int64_t bits = 0;
    for (uint32_t row = 0; row < rows; ++row) {
        if (coefficients->stop->stop_requested()) Abandon(cinfo);
        const int64_t row_bits = CountRowOfMcus(&counter, row);
        if (row_bits < 0) return false;
        bits += row_bits;
        const uint64_t bytes = headers + static_cast<uint64_t>((bits + 7) / 8) + 2;
        if (bytes >= limit) {
            coefficients->rows_counted = row + 1;
            coefficients->bytes_counted = bytes;
            return true;
        }
    }
    return false;
}

boolean CodeRowOfMcus(j_compress_ptr cinfo, JSAMPIMAGE) {
    TrialCoefficients* coefficients = Coefficients(cinfo);
    if (coefficients->stop->stop_requested()) Abandon(cinfo);
    if (coefficients->count_to_limit) {
        coefficients->count_to_limit = false;
        if (CountReachesTheLimit(cinfo, coefficients)) {
            // The read-outs show a trial stopped at the limit alike however it was stopped.
            coefficients->bound = coefficients->counting->limit;
            std::longjmp(reinterpret_cast<CollectedError*>(cinfo->err)->recovery, kBoundReached);
        }
    }
    if (coefficients->check_bound) {
        coefficients->check_bound = false;
        // Headers so far, whole bytes of codes (the last one padded), and the end marker.
        coefficients->bound = CountedBytes(*coefficients->counting) +
                              static_cast<uint64_t>((coefficients->coded_bits + 7) / 8) + 2;
        if (coefficients->bound >= coefficients->counting->limit) {
            std::longjmp(reinterpret_cast<CollectedError*>(cinfo->err)->recovery, kBoundReached);
        }
    }
    if (coefficients->counting != nullptr && !coefficients->counting->armed) {
        ArmCountingLimit(cinfo, coefficients->counting);
    }
    VisitMcus(coefficients->scan, coefficients->rows, coefficients->imcu_row, coefficients->padding,
              [cinfo](JBLOCKROW* mcu) {
                  if (!(*cinfo->entropy->encode_mcu)(cinfo, mcu)) {
                      RaiseJpegError(reinterpret_cast<j_common_ptr>(cinfo), JERR_CANT_SUSPEND);
                  }
              });
    ++coefficients->imcu_row;
    return TRUE;
}

// Everything a trial owns; it outlives the libjpeg calls, so that every way out frees it.
struct Trial {
    jpeg_compress_struct cinfo{};
    CollectedError error{};
    bool created = false;
    CountingDestination counting{};
    BlockQuantizer quantizers[NUM_QUANT_TBLS];
    std::vector<JCOEF> row_blocks[3];
    std::vector<JCOEF> padding = std::vector<JCOEF>(C_MAX_BLOCKS_IN_MCU * DCTSIZE2, 0);
    QuantizedRows rows{};
    TrialCoefficients coefficients{};
    jvirt_barray_ptr unused_arrays[MAX_COMPONENTS] = {};
    SymbolCounts counts;
    SymbolCosts costs[3];
    std::vector<int16_t> dc_values;
    std::stop_token stop;
    std::vector<uint8_t> kept;

    Trial(const TransformedPicture& picture, std::stop_token stop_token) : stop(std::move(stop_token)) {
        const PictureGeometry& geometry = picture.Geometry();
        rows.picture = &picture;
        rows.unit = FastestVectorUnit();
        for (int c = 0; c < geometry.components; ++c) {
            const ComponentGeometry& component = geometry.component[c];
            row_blocks[c].resize(static_cast<size_t>(component.v_samp) * component.width_in_blocks * DCTSIZE2);
            rows.blocks[c] = reinterpret_cast<JBLOCK*>(row_blocks[c].data());
            rows.held[c] = -1;
        }
        coefficients.rows = &rows;
        coefficients.padding = reinterpret_cast<JBLOCK*>(padding.data());
        coefficients.costs = costs;
        dc_values.resize(DcValuesNeeded(geometry));
        coefficients.dc_values = dc_values.data();
        coefficients.stop = &stop;
    }
    ~Trial() {
        if (created) jpeg_destroy_compress(&cinfo);
    }
};

struct TrialJob {
    int quality;
    uint64_t limit;
    CountFirst count_first;
};

// Counts the symbols of the single sequential scan; false when libjpeg must code the trial
// itself (an MCU libjpeg refuses, or values its Huffman coder refuses).
bool CountSequentialSymbols(Trial* trial) {
    const PictureGeometry& geometry = trial->rows.picture->Geometry();
    const int components[3] = {0, 1, 2};
    ScanLayout scan;
    if (!LayOutScan(geometry, components, geometry.components, &scan)) return false;
    int last_dc[3] = {0, 0, 0};
    SymbolCounts* counts = &trial->counts;
    const jpeg_component_info* info = trial->cinfo.comp_info;
    for (uint32_t row = 0; row < geometry.imcu_rows && counts->representable; ++row) {
        if (trial->stop.stop_requested()) Abandon(&trial->cinfo);
        VisitMcus(scan, &trial->rows, row, trial->coefficients.padding, [&](JBLOCKROW* mcu) {
            for (int b = 0; b < scan.blocks_in_mcu; ++b) {
                const int c = scan.component[scan.membership[b]];
                CountBlockSymbols(mcu[b][0], &last_dc[c], counts->dc[info[c].dc_tbl_no].data(),
                                  counts->ac[info[c].ac_tbl_no].data(), &counts->representable);
            }
        });
    }
    return counts->representable;
}

JHUFF_TBL* TableSlot(j_compress_ptr cinfo, JHUFF_TBL** slot) {
    if (*slot == nullptr) *slot = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(cinfo));
    return *slot;
}

// The bits of the counted symbols with the tables the stream will use. With optimised tables
// these are built here, with libjpeg's own builder from the same statistics its first pass
// would gather, and installed in place of that pass. -1 when a symbol has no code.
int64_t SequentialCodedBits(Trial* trial, bool optimize) {
    j_compress_ptr cinfo = &trial->cinfo;
    bool dc_done[NUM_HUFF_TBLS] = {};
    bool ac_done[NUM_HUFF_TBLS] = {};
    int64_t total = 0;
    for (int c = 0; c < cinfo->num_components; ++c) {
        for (int pass = 0; pass < 2; ++pass) {
            const bool dc = pass == 0;
            const int number = dc ? cinfo->comp_info[c].dc_tbl_no : cinfo->comp_info[c].ac_tbl_no;
            bool& done = dc ? dc_done[number] : ac_done[number];
            if (done) continue;
            done = true;
            JHUFF_TBL** slot = dc ? &cinfo->dc_huff_tbl_ptrs[number] : &cinfo->ac_huff_tbl_ptrs[number];
            const std::array<long, 257>& counts = dc ? trial->counts.dc[number] : trial->counts.ac[number];
            if (optimize) {
                long frequencies[257];
                std::memcpy(frequencies, counts.data(), sizeof frequencies);  // the builder consumes them
                jpeg_gen_optimal_table(cinfo, TableSlot(cinfo, slot), frequencies);
            } else if (*slot == nullptr) {
                return -1;  // libjpeg will report the missing table
            }
            const int64_t bits = CodedBits(**slot, counts.data(), dc);
            if (bits < 0) return -1;
            total += bits;
        }
    }
    return total;
}

// Sets up, counts when it pays, and codes the trial. Plain data only: libjpeg errors, a reached
// limit and a reached bound all jump back here; the jump value says which.
int RunTrial(Trial* trial, const TrialJob* job) {
    j_compress_ptr cinfo = &trial->cinfo;
    cinfo->err = InstallCollectedError(&trial->error);
    switch (setjmp(trial->error.recovery)) {
        case 0: break;
        case kLimitReached: return kLimitReached;
        case kBoundReached: return kBoundReached;
        case kAbandoned: return kAbandoned;
        default: return 1;
    }

    jpeg_create_compress(cinfo);
    trial->created = true;
    cinfo->dest = &trial->counting.manager;
    const TransformedPicture& picture = *trial->rows.picture;
    const PictureGeometry& geometry = picture.Geometry();
    SetInputFormat(cinfo, geometry.width, geometry.height, geometry.components);
    ApplyEncoderOptions(cinfo, picture.Options(), job->quality);
    ApplyPictureDensity(cinfo, picture.Markers());

    for (int c = 0; c < cinfo->num_components; ++c) {
        const int number = cinfo->comp_info[c].quant_tbl_no;
        if (number < 0 || number >= NUM_QUANT_TBLS || cinfo->quant_tbl_ptrs[number] == nullptr) {
            cinfo->err->msg_parm.i[0] = number;
            RaiseJpegError(reinterpret_cast<j_common_ptr>(cinfo), JERR_NO_QUANT_TABLE);
        }
        if (!trial->quantizers[number].Prepare(picture.DctMethod(), cinfo->quant_tbl_ptrs[number]->quantval,
                                               picture.Rounding())) {
            return kDivisorWraps;
        }
        trial->rows.quantizer[c] = &trial->quantizers[number];
    }

    const bool sequential = cinfo->scan_info == nullptr;
    const bool optimize = cinfo->optimize_coding != FALSE;
    const bool limited = job->limit != kNoLimit;
    const bool bound_wanted = limited && job->count_first == CountFirst::Always;
    trial->coefficients.count_to_limit =
        sequential && !optimize && limited && job->count_first == CountFirst::ToTheLimit;
    if (sequential && (optimize || bound_wanted) && CountSequentialSymbols(trial)) {
        const int64_t bits = SequentialCodedBits(trial, optimize);
        if (bits >= 0) {
            if (optimize) cinfo->optimize_coding = FALSE;  // the tables are already built
            trial->coefficients.check_bound = job->limit != kNoLimit;
            trial->coefficients.coded_bits = bits;
        }
    }
    trial->coefficients.counting = &trial->counting;

    jpeg_write_coefficients(cinfo, trial->unused_arrays);
    trial->coefficients.pub.start_pass = StartCoefficientPass;
    trial->coefficients.pub.compress_data = CodeRowOfMcus;
    cinfo->coef = &trial->coefficients.pub;
    // As a full compression writes it: after the JFIF segment, before the frame.
    WritePictureProfile(cinfo, picture.Markers());
    jpeg_finish_compress(cinfo);
    return 0;
}

std::string DivisorMessage(const TransformedPicture& picture) {
    return picture.DctMethod() == JDCT_IFAST
               ? "a quantisation step gives the fast integer DCT a divisor of 0 modulo 65536, which libjpeg cannot use"
               : "a quantisation step gives the slow integer DCT a divisor of 0 modulo 65536 (a multiple of 8192), "
                 "which libjpeg cannot use";
}

// A sequential stream's length if the rest of the rows are like those done.
uint64_t Expected(const TransformedPicture& picture, uint64_t reached, uint32_t rows_done) {
    if (picture.Options().progressive || rows_done == 0) return 0;
    const uint32_t rows = picture.Geometry().imcu_rows;
    return reached * rows / std::min(rows_done, rows);
}

size_t ExpectedStreamBytes(const TransformedPicture& picture) {
    const PictureGeometry& geometry = picture.Geometry();
    return static_cast<size_t>(geometry.width) * geometry.height * static_cast<size_t>(geometry.components) / 8 + 1024;
}

}  // namespace

TrialOutcome RunQualityTrial(const TransformedPicture& picture, int quality, const TrialRequest& request) {
    TrialOutcome result;
    TrialLength& length = result.length;
    if (request.limit == 0) {
        length.at_least = true;
        return result;
    }
    if (request.stop.stop_requested()) {
        result.abandoned = true;
        return result;
    }
    try {
        Trial trial(picture, request.stop);
        if (request.keep_bytes) trial.kept.reserve(std::min<uint64_t>(request.limit, ExpectedStreamBytes(picture)));
        UseCountingDestination(&trial.cinfo, &trial.counting, request.limit, request.keep_bytes ? &trial.kept : nullptr);
        const TrialJob job{quality, request.limit, request.count_first};
        switch (RunTrial(&trial, &job)) {
            case 0:
                length.bytes = CountedBytes(trial.counting);
                if (request.keep_bytes && length.bytes < request.limit) result.stream = std::move(trial.kept);
                break;
            case kLimitReached:
                length.bytes = request.limit;
                length.at_least = true;
                // Stopped in the row of MCUs being coded.
                length.expected = Expected(picture, request.limit, trial.coefficients.imcu_row + 1);
                break;
            case kBoundReached:
                length.bytes = trial.coefficients.bound;
                length.at_least = true;
                length.by_bound = true;
                length.expected = trial.coefficients.rows_counted != 0
                                      ? Expected(picture, trial.coefficients.bytes_counted, trial.coefficients.rows_counted)
                                      : trial.coefficients.bound;
                break;
            case kAbandoned: result.abandoned = true; break;
            case kDivisorWraps: length.error = DivisorMessage(picture); break;
            default: length.error = trial.error.message; break;
        }
    } catch (const std::bad_alloc&) {
        length.error = "not enough memory for a trial";
    }
    return result;
}

TrialBytes EncodeTrial(const TransformedPicture& picture, int quality) {
    TrialRequest request;
    request.keep_bytes = true;
    TrialOutcome outcome = RunQualityTrial(picture, quality, request);
    return TrialBytes{std::move(outcome.stream), std::move(outcome.length.error)};
}

TrialLength MeasureTrial(const TransformedPicture& picture, int quality, uint64_t limit, CountFirst count_first) {
    TrialRequest request;
    request.limit = limit;
    request.count_first = count_first;
    return std::move(RunQualityTrial(picture, quality, request).length);
}

}  // namespace engine
