// libtessavo through its public header only: the same bytes as tessavo-cli, the bad inputs each
// refused with a code and a reason, the file guarantees of fit_file, progress and stop, and one
// options handle shared by threads.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tessavo/tessavo.h"
#include "tests/support/pictures.h"
#include "tests/support/temp_dir.h"

// Declared with C linkage, as a C caller of the header would see it; it reports the stream's size
// through `written`.
extern "C" int FitFromC(const unsigned char* data, size_t size, uint64_t target, size_t* written);

extern char** environ;

namespace {

using testsupport::TempDir;
using Bytes = std::vector<uint8_t>;

// The deleters let each test hold options and results in unique_ptr and free them with the
// library's own functions, even when an ASSERT leaves the test early.
struct OptionsFree {
    void operator()(tessavo_options* options) const { tessavo_options_free(options); }
};
struct ResultFree {
    void operator()(tessavo_result* result) const { tessavo_result_free(result); }
};
using Options = std::unique_ptr<tessavo_options, OptionsFree>;
using Result = std::unique_ptr<tessavo_result, ResultFree>;

Options NewOptions() { return Options(tessavo_options_new()); }

struct Fitted {
    int code = 1;
    Result result;
    // Copies the result's bytes out; it gives an empty vector when the result holds no data.
    Bytes Data() const {
        const unsigned char* data = tessavo_result_data(result.get());
        return data ? Bytes(data, data + tessavo_result_data_size(result.get())) : Bytes();
    }
    // Needs a result: used only where the call is expected to make one.
    std::string Reason() const { return tessavo_result_reason(result.get()); }
};

// Takes ownership of whatever pointer the call leaves, on success and on failure alike.
Fitted FitJpeg(const tessavo_options* options, const Bytes& jpeg, uint64_t target) {
    tessavo_result* result = nullptr;
    const int code = tessavo_fit_jpeg(options, jpeg.data(), jpeg.size(), target, &result);
    return {code, Result(result)};
}

Fitted FitFile(const tessavo_options* options, const std::string& source, const char* destination, uint64_t target) {
    tessavo_result* result = nullptr;
    const int code = tessavo_fit_file(options, source.c_str(), destination, target, &result);
    return {code, Result(result)};
}

// tessavo-cli with its own settings only (no settings file), quiet; its exit status.
int RunCli(const TempDir& dir, std::vector<std::string> arguments) {
    // The program path becomes argv[0], and -q keeps the program quiet.
    arguments.insert(arguments.begin(), {TESSAVO_CLI, "-q"});
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The child's environment holds only these two entries, nothing inherited from the test
    // process.
    const std::string config = "XDG_CONFIG_HOME=" + dir.Path();
    std::vector<char*> env{const_cast<char*>(config.c_str()), const_cast<char*>("LC_ALL=C"), nullptr};
    pid_t pid = 0;
    // -1 stands both for a failed spawn and for a child that did not exit normally, for instance
    // one killed by a signal.
    if (posix_spawn(&pid, TESSAVO_CLI, nullptr, nullptr, argv.data(), env.data()) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Bytes Photo(uint32_t width, uint32_t height, uint32_t seed, testsupport::JpegOptions jpeg = {.quality = 95}) {
    return testsupport::EncodeJpeg(testsupport::PhotoLike(width, height, seed), jpeg);
}

// ---- Same settings, same bytes as tessavo-cli ----

struct SameBytesCase {
    // Used as the test's name suffix by the generator below.
    const char* name;
    std::vector<std::string> cli_options;
    // Must apply the same settings to the options handle that cli_options gives the command line.
    std::function<void(tessavo_options*)> set;
    bool with_exif = false;
    // Noise is compressed poorly, so the target can fall below what any quality reaches.
    bool noise = false;  // a picture that no quality brings under the target
    double target_share = 0.4;  // of the input's size
};

class SameBytesAsCli : public testing::TestWithParam<SameBytesCase> {};

TEST_P(SameBytesAsCli, FitJpegAndFitFileWriteWhatTheCommandLineWrites) {
    const SameBytesCase& c = GetParam();
    TempDir dir;
    testsupport::JpegOptions jpeg{.quality = 95};
    // Adds a 600-byte Exif segment ahead of the picture, for the cases that keep or drop it.
    if (c.with_exif) jpeg.leading_segments = {testsupport::ExifSegment(600)};
    const Bytes input =
        c.noise ? testsupport::EncodeJpeg(testsupport::Noise(160, 120, 3), jpeg) : Photo(240, 180, 7, jpeg);
    testsupport::WriteFile(dir / "in.jpg", input);
    // A 20000-byte input with share 0.4 gives 8000, passed to the command line as "8000B".
    const uint64_t target = static_cast<uint64_t>(static_cast<double>(input.size()) * c.target_share);

    std::vector<std::string> arguments = c.cli_options;
    arguments.insert(arguments.end(), {"-s", std::to_string(target) + "B", dir / "in.jpg", dir / "cli.jpg"});
    // Only the written file is compared, not the exit status.
    RunCli(dir, arguments);
    const Bytes expected = testsupport::ReadFile(dir / "cli.jpg");
    ASSERT_FALSE(expected.empty()) << "tessavo-cli wrote nothing";

    const Options options = NewOptions();
    c.set(options.get());
    const Fitted fitted = FitJpeg(options.get(), input, target);
    ASSERT_TRUE(fitted.result);
    EXPECT_EQ(fitted.Data(), expected);
    EXPECT_EQ(tessavo_result_size(fitted.result.get()), expected.size());

    // The same options through fit_file must give the same code as fit_jpeg and the same bytes,
    // and leave the input untouched.
    const Fitted filed = FitFile(options.get(), dir / "in.jpg", (dir / "lib.jpg").c_str(), target);
    EXPECT_EQ(filed.code, fitted.code);
    EXPECT_EQ(testsupport::ReadFile(dir / "lib.jpg"), expected);
    EXPECT_EQ(testsupport::ReadFile(dir / "in.jpg"), input);
}

const SameBytesCase kSameBytesCases[] = {
    {"defaults", {}, [](tessavo_options*) {}},
    {"optimized_grey",
     {"--mode", "optimized", "--grayscale"},
     [](tessavo_options* o) {
         tessavo_options_set_mode(o, TESSAVO_MODE_OPTIMIZED);
         tessavo_options_set_grayscale(o, 1);
     }},
    {"progressive", {"--mode", "progressive"}, [](tessavo_options* o) { tessavo_options_set_mode(o, TESSAVO_MODE_PROGRESSIVE); }},
    {"exif_kept", {"--exif"}, [](tessavo_options* o) { tessavo_options_set_exif(o, 1); }, true},
    {"exif_dropped", {}, [](tessavo_options*) {}, true},
    // Over the target at the lowest quality: written so, as the command line writes it.
    {"floor", {"--lowest-quality", "60"}, [](tessavo_options* o) { tessavo_options_set_lowest_quality(o, 60); }, false,
     true, 0.2},
    {"shrunk", {"--shrink=70"}, [](tessavo_options* o) { tessavo_options_set_shrink(o, 1, 70); }, false, true, 0.05},
    // Already under the target: copied, without its Exif segment.
    {"already_small", {}, [](tessavo_options*) {}, true, false, 2.0},
};
INSTANTIATE_TEST_SUITE_P(Settings, SameBytesAsCli, testing::ValuesIn(kSameBytesCases),
                         [](const testing::TestParamInfo<SameBytesCase>& param_info) { return std::string(param_info.param.name); });

// Pixels through the library and the same pixels as a BMP file that tessavo-cli reads with its
// shipped plug-in: one picture, one stream.
TEST(FitPixels, RowsWithPaddingGiveTheStreamTheCommandLineMakesOfTheSamePixels) {
    TempDir dir;
    const testsupport::Rgb picture = testsupport::PhotoLike(150, 100, 5);
    testsupport::WriteFile(dir / "in.bmp", testsupport::EncodeBmp(picture));
    const uint64_t target = 6000;
    ASSERT_EQ(RunCli(dir, {"-s", "6000B", dir / "in.bmp", dir / "cli.jpg"}), 0);

    // 150 RGB pixels take 450 bytes; 13 more bytes per row make a stride of 463, and the padding
    // keeps the 0xAB fill, which must not reach the stream.
    const size_t stride = 150 * 3 + 13;
    Bytes padded(stride * 100, 0xAB);
    for (uint32_t y = 0; y < 100; ++y) {
        // Copies the 450 packed bytes of row y to the start of its padded row.
        std::copy_n(picture.pixels.begin() + y * 450, 450, padded.begin() + y * stride);
    }
    const Options options = NewOptions();
    tessavo_result* result = nullptr;
    ASSERT_EQ(tessavo_fit_pixels(options.get(), padded.data(), 150, 100, stride, TESSAVO_PIXELS_RGB, target, &result),
              TESSAVO_OK);
    const Result owned(result);
    const Bytes made(tessavo_result_data(result), tessavo_result_data(result) + tessavo_result_data_size(result));
    EXPECT_EQ(made, testsupport::ReadFile(dir / "cli.jpg"));
    EXPECT_LE(made.size(), target);
}

TEST(FitPixels, GreyRowsMakeAGreyStreamOfTheirSize) {
    Bytes grey(64 * 48);
    // Some varying grey pattern in 64 x 48 packed rows (stride 64); its values matter only in
    // being uneven.
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>((i * 7) ^ (i / 64));
    const Options options = NewOptions();
    tessavo_result* result = nullptr;
    ASSERT_EQ(tessavo_fit_pixels(options.get(), grey.data(), 64, 48, 64, TESSAVO_PIXELS_GREY, 2000, &result), TESSAVO_OK);
    const Result owned(result);
    const testsupport::DecodedJpeg decoded = testsupport::DecodeJpeg(
        Bytes(tessavo_result_data(result), tessavo_result_data(result) + tessavo_result_data_size(result)));
    EXPECT_EQ(decoded.components, 1);
    EXPECT_EQ(decoded.width, 64u);
    EXPECT_EQ(decoded.height, 48u);
    EXPECT_LE(tessavo_result_size(result), 2000u);
    EXPECT_GT(tessavo_result_quality(result), 0);
}

// ---- Bad input: a code, a reason, nothing written, no crash ----

struct BadInputCase {
    const char* name;
    std::function<int(const tessavo_options*, const Bytes& photo, tessavo_result**)> call;
    int code;
    // A null reason means the call must leave no result at all.
    const char* reason;  // nullptr: no result is made
};

class BadInput : public testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, IsRefusedWithItsCodeAndReason) {
    const BadInputCase& c = GetParam();
    const Options options = NewOptions();
    const Bytes photo = Photo(96, 64, 2);
    // The pointer starts out non-null, aimed at itself, so the checks below can tell whether the
    // call wrote it.
    tessavo_result* result = reinterpret_cast<tessavo_result*>(&result);  // must be overwritten
    const int code = c.call(options.get(), photo, &result);
    const Result owned(result);
    EXPECT_EQ(code, c.code) << tessavo_error_text(code);
    if (c.reason) {
        ASSERT_NE(result, nullptr);
        EXPECT_STREQ(tessavo_result_reason(result), c.reason);
        EXPECT_EQ(tessavo_result_data(result), nullptr);
        // A refused input still yields a result, with status "failed" and no data.
        EXPECT_STREQ(tessavo_result_status_name(result), "failed");
    } else {
        EXPECT_EQ(result, nullptr);
    }
}

const BadInputCase kBadInputs[] = {
    {"zero_target", [](auto* o, auto& p, auto** r) { return tessavo_fit_jpeg(o, p.data(), p.size(), 0, r); },
     TESSAVO_ERROR_ARGUMENT, nullptr},
    {"target_over_4GB",
     [](auto* o, auto& p, auto** r) { return tessavo_fit_jpeg(o, p.data(), p.size(), (uint64_t{4} << 30) + 1, r); },
     TESSAVO_ERROR_ARGUMENT, nullptr},
    {"null_data", [](auto* o, auto& p, auto** r) { return tessavo_fit_jpeg(o, nullptr, p.size(), 1000, r); },
     TESSAVO_ERROR_ARGUMENT, nullptr},
    {"null_options", [](auto*, auto& p, auto** r) { return tessavo_fit_jpeg(nullptr, p.data(), p.size(), 1000, r); },
     TESSAVO_ERROR_ARGUMENT, nullptr},
    {"empty_buffer", [](auto* o, auto& p, auto** r) { return tessavo_fit_jpeg(o, p.data(), 0, 1000, r); },
     TESSAVO_ERROR_INPUT, "unsupported"},
    {"not_a_jpeg",
     [](auto* o, auto&, auto** r) {
         // Only the first bytes of a PNG file: valid to pass, but not a JPEG.
         static const Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
         return tessavo_fit_jpeg(o, png.data(), png.size(), 4, r);
     },
     TESSAVO_ERROR_INPUT, "unsupported"},
    {"truncated_header", [](auto* o, auto& p, auto** r) { return tessavo_fit_jpeg(o, p.data(), 40, 10, r); },
     TESSAVO_ERROR_INPUT, "damaged"},
    {"pixels_null", [](auto* o, auto&, auto** r) { return tessavo_fit_pixels(o, nullptr, 4, 4, 12, TESSAVO_PIXELS_RGB, 1000, r); },
     TESSAVO_ERROR_ARGUMENT, nullptr},
    {"pixels_stride_short",
     [](auto* o, auto& p, auto** r) { return tessavo_fit_pixels(o, p.data(), 4, 4, 11, TESSAVO_PIXELS_RGB, 1000, r); },
     TESSAVO_ERROR_ARGUMENT, nullptr},
    {"pixels_format", [](auto* o, auto& p, auto** r) { return tessavo_fit_pixels(o, p.data(), 4, 4, 16, 4, 1000, r); },
     TESSAVO_ERROR_ARGUMENT, nullptr},
    {"pixels_over_limit",
     [](auto* o, auto& p, auto** r) {
         // A copy keeps the shared options unchanged; a limit of 15 is one pixel short of a 4 x 4
         // picture.
         Options limited(tessavo_options_copy(o));
         tessavo_options_set_pixel_limit(limited.get(), 15);
         return tessavo_fit_pixels(limited.get(), p.data(), 4, 4, 12, TESSAVO_PIXELS_RGB, 1000, r);
     },
     TESSAVO_ERROR_INPUT, "too_large"},
    {"sampling_libjpeg_refuses",
     [](auto* o, auto& p, auto** r) {
         Options odd(tessavo_options_copy(o));
         // Each factor lies within 1..4, so the setter accepts it; the refusal comes only when
         // libjpeg encodes, as a settings error.
         tessavo_options_set_sampling(odd.get(), 3, 3, 2, 2, 1, 1);
         return tessavo_fit_jpeg(odd.get(), p.data(), p.size(), 1000, r);
     },
     TESSAVO_ERROR_SETTINGS, "unusable_setting"},
    {"table_of_zeros",
     [](auto* o, auto& p, auto** r) {
         Options zeros(tessavo_options_copy(o));
         const uint16_t none[64] = {};
         // The setter accepts the tables; the refusal again comes only at encode time.
         tessavo_options_set_quant_tables(zeros.get(), none, none);
         return tessavo_fit_jpeg(zeros.get(), p.data(), p.size(), 1000, r);
     },
     TESSAVO_ERROR_SETTINGS, "unusable_setting"},
    {"file_missing",
     [](auto* o, auto&, auto** r) { return tessavo_fit_file(o, "/nonexistent/tessavo/in.jpg", "/nonexistent/out.jpg", 1000, r); },
     TESSAVO_ERROR_INPUT, "missing"},
    {"file_null_source", [](auto* o, auto&, auto** r) { return tessavo_fit_file(o, nullptr, "/tmp/x.jpg", 1000, r); },
     TESSAVO_ERROR_ARGUMENT, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Cases, BadInput, testing::ValuesIn(kBadInputs),
                         [](const testing::TestParamInfo<BadInputCase>& param_info) { return std::string(param_info.param.name); });

TEST(BadInput, NullResultPointerIsRefused) {
    const Options options = NewOptions();
    const Bytes photo = Photo(32, 32, 1);
    // The result pointer must be given; null is an argument error with nothing to write into.
    EXPECT_EQ(tessavo_fit_jpeg(options.get(), photo.data(), photo.size(), 1000, nullptr), TESSAVO_ERROR_ARGUMENT);
}

// Every prefix of a stream and every flipped byte of its header: a code, never a crash or a
// message on the process's own descriptors.
TEST(BadInput, CutAndFlippedStreamsSayNothingOnStandardError) {
    const Options options = NewOptions();
    tessavo_options_set_threads(options.get(), 1);
    const Bytes photo = Photo(48, 40, 9);
    TempDir dir;
    // stderr is sent to a file through a saved duplicate and restored afterwards, so any message
    // the library prints would land in the file.
    const int saved = dup(STDERR_FILENO);
    const int file = open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, STDERR_FILENO);
    std::vector<int> codes;
    // Prefixes every 37 bytes starting at 0: a 2000-byte photo gives 55 cuts, from 0 up to 1998
    // bytes.
    for (size_t cut = 0; cut < photo.size(); cut += 37) codes.push_back(FitJpeg(options.get(), Bytes(photo.begin(), photo.begin() + static_cast<std::ptrdiff_t>(cut)), 500).code);
    // Flips bits in every third byte from offset 2 up to 400, which leaves the first two bytes as
    // they are.
    for (size_t at = 2; at < 400 && at < photo.size(); at += 3) {
        Bytes flipped = photo;
        flipped[at] ^= 0x5A;
        codes.push_back(FitJpeg(options.get(), flipped, 500).code);
    }
    // Flushed before restoring, so text still buffered in stdio reaches the file and is counted.
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(file);
    EXPECT_EQ(testsupport::ReadText(dir / "stderr"), "");
    // Any code but ARGUMENT is accepted: the arguments are always well formed, and only the data
    // is bad.
    for (const int code : codes) EXPECT_NE(code, TESSAVO_ERROR_ARGUMENT);
}

struct SetterCase {
    const char* name;
    std::function<int(tessavo_options*)> set;
};
class OutOfRange : public testing::TestWithParam<SetterCase> {};

TEST_P(OutOfRange, SetterRefusesAndLeavesTheOptionsAsTheyWere) {
    const Options options = NewOptions();
    // A refused value and a null handle must both give ARGUMENT.
    EXPECT_EQ(GetParam().set(options.get()), TESSAVO_ERROR_ARGUMENT);
    EXPECT_EQ(GetParam().set(nullptr), TESSAVO_ERROR_ARGUMENT);
    // The options still give the defaults' stream.
    const Bytes photo = Photo(64, 48, 4);
    const Options defaults = NewOptions();
    // Equal streams from these options and fresh defaults show that the refused set changed
    // nothing.
    EXPECT_EQ(FitJpeg(options.get(), photo, 1500).Data(), FitJpeg(defaults.get(), photo, 1500).Data());
}

// Each value lies just past its setter's range: mode 4, lowest quality 101, coarse interval 100,
// shrink quality 0, factor 5, smoothing -1, pixel limit 0, threads 257.
const SetterCase kOutOfRange[] = {
    {"mode", [](auto* o) { return tessavo_options_set_mode(o, 4); }},
    {"lowest_quality", [](auto* o) { return tessavo_options_set_lowest_quality(o, 101); }},
    {"coarse_interval", [](auto* o) { return tessavo_options_set_coarse_pass(o, 1, 100); }},
    {"shrink_quality", [](auto* o) { return tessavo_options_set_shrink(o, 1, 0); }},
    {"one_table", [](auto* o) {
         // Only the luminance table is given, its first step 1 and the rest zero; the null
         // chrominance table makes the call refused.
         static const uint16_t steps[64] = {1};
         return tessavo_options_set_quant_tables(o, steps, nullptr);
     }},
    {"sampling", [](auto* o) { return tessavo_options_set_sampling(o, 2, 2, 1, 1, 1, 5); }},
    {"dct", [](auto* o) { return tessavo_options_set_dct_method(o, 3); }},
    {"smoothing", [](auto* o) { return tessavo_options_set_smoothing(o, -1); }},
    {"pixel_limit", [](auto* o) { return tessavo_options_set_pixel_limit(o, 0); }},
    {"threads", [](auto* o) { return tessavo_options_set_threads(o, 257); }},
};
INSTANTIATE_TEST_SUITE_P(Setters, OutOfRange, testing::ValuesIn(kOutOfRange),
                         [](const testing::TestParamInfo<SetterCase>& param_info) { return std::string(param_info.param.name); });

TEST(Options, AdvancedSettingsReachTheStream) {
    const Bytes photo = Photo(200, 150, 6);
    const uint64_t target = photo.size() / 3;
    const Options defaults = NewOptions();
    const Options options = NewOptions();
    // All-1x1 sampling, the ifast DCT and smoothing 10 together must change the stream and still
    // fit a third of the input.
    ASSERT_EQ(tessavo_options_set_sampling(options.get(), 1, 1, 1, 1, 1, 1), TESSAVO_OK);
    ASSERT_EQ(tessavo_options_set_dct_method(options.get(), TESSAVO_DCT_IFAST), TESSAVO_OK);
    ASSERT_EQ(tessavo_options_set_smoothing(options.get(), 10), TESSAVO_OK);
    const Fitted fitted = FitJpeg(options.get(), photo, target);
    ASSERT_EQ(fitted.code, TESSAVO_OK);
    EXPECT_STREQ(tessavo_result_status_name(fitted.result.get()), "written");
    EXPECT_NE(fitted.Data(), FitJpeg(defaults.get(), photo, target).Data());
    EXPECT_LE(fitted.Data().size(), target);

    // A flat table stays flat in the stream.
    uint16_t flat[64];
    std::fill(std::begin(flat), std::end(flat), uint16_t{16});
    ASSERT_EQ(tessavo_options_set_quant_tables(options.get(), flat, flat), TESSAVO_OK);
    // The target is 90% of the input, so the flat tables (16 everywhere) can meet it.
    const Fitted tabled = FitJpeg(options.get(), photo, photo.size() * 9 / 10);
    ASSERT_EQ(tabled.code, TESSAVO_OK);
    EXPECT_STREQ(tessavo_result_status_name(tabled.result.get()), "written");
    const testsupport::DecodedJpeg decoded = testsupport::DecodeJpeg(tabled.Data());
    ASSERT_EQ(decoded.luma_table.size(), 64u);
    // Only flatness is checked, not the value 16: every luminance step must equal the first.
    EXPECT_TRUE(std::all_of(decoded.luma_table.begin(), decoded.luma_table.end(),
                            [&](unsigned step) { return step == decoded.luma_table.front(); }));
}

// ---- Outcomes ----

TEST(Outcome, UnreachableTargetSaysSoWithTheSmallestSize) {
    const Options options = NewOptions();
    const Bytes noise = testsupport::EncodeJpeg(testsupport::Noise(128, 128, 1), {.quality = 90});
    // Noise encoded at quality 90 cannot reach 300 bytes. There is no data, and the size reported
    // is the smallest reached, which is still over 300.
    const Fitted fitted = FitJpeg(options.get(), noise, 300);
    EXPECT_EQ(fitted.code, TESSAVO_ERROR_UNREACHABLE);
    EXPECT_EQ(fitted.Reason(), "unreachable");
    EXPECT_EQ(tessavo_result_data(fitted.result.get()), nullptr);
    EXPECT_GT(tessavo_result_size(fitted.result.get()), 300u);
}

TEST(Outcome, ShrunkPictureTellsItsNewSize) {
    const Options options = NewOptions();
    tessavo_options_set_shrink(options.get(), 1, 75);
    const Bytes noise = testsupport::EncodeJpeg(testsupport::Noise(200, 100, 2), {.quality = 90});
    const Fitted fitted = FitJpeg(options.get(), noise, 1500);
    ASSERT_EQ(fitted.code, TESSAVO_OK);
    const testsupport::DecodedJpeg decoded = testsupport::DecodeJpeg(fitted.Data());
    // The reported shrunk size must match the decoded stream, and its width must be under the
    // original 200.
    EXPECT_EQ(tessavo_result_shrunk_width(fitted.result.get()), decoded.width);
    EXPECT_EQ(tessavo_result_shrunk_height(fitted.result.get()), decoded.height);
    EXPECT_LT(decoded.width, 200u);
    EXPECT_LE(fitted.Data().size(), 1500u);
}

// ---- fit_file: the program's guarantees for files ----

TEST(FitFile, ExistingOutputIsKeptUnlessReplacingIsAsked) {
    TempDir dir;
    const Bytes photo = Photo(120, 90, 3);
    testsupport::WriteFile(dir / "in.jpg", photo);
    testsupport::WriteText(dir / "out.jpg", "mine");
    const Options options = NewOptions();
    // Without replacing, the existing "mine" file is an output error and is left as it was.
    const Fitted kept = FitFile(options.get(), dir / "in.jpg", (dir / "out.jpg").c_str(), photo.size() / 2);
    EXPECT_EQ(kept.code, TESSAVO_ERROR_OUTPUT);
    EXPECT_EQ(kept.Reason(), "existing_output");
    EXPECT_EQ(testsupport::ReadText(dir / "out.jpg"), "mine");

    // The same handle with replacing turned on overwrites the file; its size equals the result's
    // size.
    tessavo_options_set_replace_existing(options.get(), 1);
    const Fitted replaced = FitFile(options.get(), dir / "in.jpg", (dir / "out.jpg").c_str(), photo.size() / 2);
    EXPECT_EQ(replaced.code, TESSAVO_OK);
    EXPECT_EQ(testsupport::FileSize(dir / "out.jpg"), tessavo_result_size(replaced.result.get()));
    EXPECT_LE(testsupport::FileSize(dir / "out.jpg"), photo.size() / 2);
}

TEST(FitFile, OutputOntoItsOwnInputIsRefusedAndInPlaceKeepsTheMode) {
    TempDir dir;
    const Bytes photo = Photo(120, 90, 8);
    testsupport::WriteFile(dir / "in.jpg", photo);
    chmod((dir / "in.jpg").c_str(), 0640);
    const Options options = NewOptions();
    tessavo_options_set_replace_existing(options.get(), 1);
    // Replacing is on, yet an output onto its own input is still refused, and the input stays byte
    // for byte the same.
    const Fitted clash = FitFile(options.get(), dir / "in.jpg", (dir / "in.jpg").c_str(), photo.size() / 2);
    EXPECT_EQ(clash.code, TESSAVO_ERROR_OUTPUT);
    EXPECT_EQ(clash.Reason(), "output_is_input");
    EXPECT_EQ(testsupport::ReadFile(dir / "in.jpg"), photo);

    // A null destination rewrites in place. The mode 0640 survives, and only in.jpg remains, with
    // no temporary file left behind.
    const Fitted in_place = FitFile(options.get(), dir / "in.jpg", nullptr, photo.size() / 2);
    EXPECT_EQ(in_place.code, TESSAVO_OK);
    EXPECT_LE(testsupport::FileSize(dir / "in.jpg"), photo.size() / 2);
    struct stat info {};
    ASSERT_EQ(stat((dir / "in.jpg").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(testsupport::ListFolder(dir.Path()), std::vector<std::string>{"in.jpg"});
}

TEST(FitFile, ReadOnlyOutputIsNeverWritten) {
    TempDir dir;
    const Bytes photo = Photo(120, 90, 5);
    testsupport::WriteFile(dir / "in.jpg", photo);
    testsupport::WriteText(dir / "out.jpg", "mine");
    // A 0444 output is refused as "read_only" even with replacing on.
    chmod((dir / "out.jpg").c_str(), 0444);
    const Options options = NewOptions();
    tessavo_options_set_replace_existing(options.get(), 1);
    const Fitted fitted = FitFile(options.get(), dir / "in.jpg", (dir / "out.jpg").c_str(), photo.size() / 2);
    EXPECT_EQ(fitted.code, TESSAVO_ERROR_OUTPUT);
    EXPECT_EQ(fitted.Reason(), "read_only");
    EXPECT_EQ(testsupport::ReadText(dir / "out.jpg"), "mine");
}

// ---- Progress and stop ----

TEST(Progress, EveryShownTrialReachesTheCallbackAndANonZeroAnswerStops) {
    struct Seen {
        std::vector<int> qualities;
        // 1000 means the first run is never stopped by its own answer.
        int stop_after = 1000;
    };
    const auto callback = [](void* user, int quality, uint64_t, int) {
        auto* seen = static_cast<Seen*>(user);
        seen->qualities.push_back(quality);
        // Returns 1 once the count of calls reaches stop_after.
        return static_cast<int>(seen->qualities.size()) >= seen->stop_after ? 1 : 0;
    };
    const Bytes photo = Photo(200, 150, 11);
    const Options options = NewOptions();
    tessavo_options_set_threads(options.get(), 1);
    Seen all;
    tessavo_options_set_progress(options.get(), callback, &all);
    const Fitted fitted = FitJpeg(options.get(), photo, photo.size() / 3);
    ASSERT_EQ(fitted.code, TESSAVO_OK);
    ASSERT_GE(all.qualities.size(), 2u);
    // The last trial reported must be the quality that was written.
    EXPECT_EQ(all.qualities.back(), tessavo_result_quality(fitted.result.get()));

    Seen first;
    // Stopping at the first call must give STOPPED, status stopped, no data, and exactly one call.
    first.stop_after = 1;
    tessavo_options_set_progress(options.get(), callback, &first);
    const Fitted stopped = FitJpeg(options.get(), photo, photo.size() / 3);
    EXPECT_EQ(stopped.code, TESSAVO_ERROR_STOPPED);
    EXPECT_EQ(tessavo_result_status(stopped.result.get()), TESSAVO_STATUS_STOPPED);
    EXPECT_EQ(tessavo_result_data(stopped.result.get()), nullptr);
    EXPECT_EQ(first.qualities.size(), 1u);
}

TEST(Stop, RequestFromAnotherThreadEndsTheCallAndTheFileStaysUnwritten) {
    TempDir dir;
    const Bytes photo = Photo(1200, 900, 12);
    testsupport::WriteFile(dir / "in.jpg", photo);
    std::unique_ptr<tessavo_stop, void (*)(tessavo_stop*)> stop(tessavo_stop_new(), tessavo_stop_free);
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool started = false;
        tessavo_stop* stop = nullptr;
    } gate;
    gate.stop = stop.get();
    const Options options = NewOptions();
    tessavo_options_set_stop(options.get(), stop.get());
    // The progress function blocks its trial until the stop is requested, so the request always
    // lands while the first trial runs.
    tessavo_options_set_progress(options.get(), [](void* user, int, uint64_t, int) {
        // The first trial waits until the other thread has asked for the stop.
        auto* g = static_cast<Gate*>(user);
        std::unique_lock lock(g->mutex);
        g->started = true;
        g->changed.notify_all();
        g->changed.wait(lock, [g] { return tessavo_stop_requested(g->stop) != 0; });
        // Answers 0, so the call ends through the stop handle and not through this answer.
        return 0;
    }, &gate);
    // Waits until a trial has begun, then requests the stop and wakes the blocked trial.
    std::thread stopper([&] {
        std::unique_lock lock(gate.mutex);
        gate.changed.wait(lock, [&] { return gate.started; });
        tessavo_stop_request(stop.get());
        gate.changed.notify_all();
    });
    const Fitted fitted = FitFile(options.get(), dir / "in.jpg", (dir / "out.jpg").c_str(), photo.size() / 4);
    stopper.join();
    EXPECT_EQ(fitted.code, TESSAVO_ERROR_STOPPED);
    EXPECT_EQ(tessavo_stop_requested(stop.get()), 1);
    // Only the input remains: neither the output nor a temporary file is left.
    EXPECT_EQ(testsupport::ListFolder(dir.Path()), std::vector<std::string>{"in.jpg"});
    // A stop already requested ends the next call before it begins.
    EXPECT_EQ(FitJpeg(options.get(), photo, 1000).code, TESSAVO_ERROR_STOPPED);
}

// ---- Threads ----

TEST(Threads, OneOptionsHandleServesSeveralThreadsAtOnce) {
    const Options options = NewOptions();
    tessavo_options_set_mode(options.get(), TESSAVO_MODE_OPTIMIZED);
    std::vector<Bytes> photos, alone;
    for (uint32_t i = 0; i < 4; ++i) {
        photos.push_back(Photo(160, 120, 20 + i));
        // Fitted one at a time first, to give the bytes that each concurrent fit must match.
        alone.push_back(FitJpeg(options.get(), photos[i], photos[i].size() / 3).Data());
    }
    std::vector<Bytes> together(photos.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < photos.size(); ++i) {
        threads.emplace_back([&, i] {
            // Each thread fits its own photo three times through the shared handle; together[i] is
            // written only by thread i.
            for (int round = 0; round < 3; ++round) together[i] = FitJpeg(options.get(), photos[i], photos[i].size() / 3).Data();
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < photos.size(); ++i) {
        EXPECT_FALSE(alone[i].empty());
        EXPECT_EQ(together[i], alone[i]) << i;
    }
}

// ---- The header as C ----

TEST(CHeader, ACProgramFitsAPicture) {
    const Bytes photo = Photo(80, 60, 13);
    size_t written = 0;
    // Half the photo's size is the target; the bytes written must be more than none and no more
    // than that.
    EXPECT_EQ(FitFromC(photo.data(), photo.size(), photo.size() / 2, &written), TESSAVO_OK);
    EXPECT_GT(written, 0u);
    EXPECT_LE(written, photo.size() / 2);
}

TEST(Version, IsTheProgramsVersion) {
    // TESSAVO_PROJECT_VERSION is supplied by the build, so the library and the project must agree.
    EXPECT_STREQ(tessavo_version(), TESSAVO_PROJECT_VERSION);
    EXPECT_EQ(tessavo_parse_size("300KB"), 300u * 1024);
    // 1.5 MB is 1536 KB, that is 1572864 bytes, with KB counted as 1024 bytes.
    EXPECT_EQ(tessavo_parse_size("1.5MB"), 1536u * 1024);
    // 5 GB is over the 4 GB limit, so it gives 0, as does a null text.
    EXPECT_EQ(tessavo_parse_size("5GB"), 0u);
    EXPECT_EQ(tessavo_parse_size(nullptr), 0u);
    EXPECT_EQ(tessavo_mode_by_name("optimized-progressive"), TESSAVO_MODE_OPTIMIZED_PROGRESSIVE);
    EXPECT_EQ(tessavo_mode_by_name("fast"), -1);
}

}  // namespace
