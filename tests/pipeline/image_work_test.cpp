// What a run does with one image: the JPEG file's checks, Exif carry-over, decoding, search and
// write, with the notices and outcomes the front ends see.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

#include "engine/encoder_options.h"
#include "engine/jpeg/encoder.h"
#include "engine/picture_resize.h"
#include "pipeline/exif_segment.h"
#include "tests/support/pictures.h"
#include "tests/support/prepared.h"
#include "tests/support/run_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using pipeline::ImageOutcome;
using testsupport::RecordingObserver;
using testsupport::TempDir;
using Status = pipeline::ImageOutcome::Status;

// The opening text of the message shown when even the strongest compression stays above the
// target. One test compares the whole text with the reached and limit sizes appended; the shrink
// test checks only that the message starts with it.
constexpr const char* kUnreachable = "最大圧縮率でも目的サイズ以下にできません\n画像を縮小するかパラメータを変更してください";

// Each test starts from a 160 x 120 photo-like picture stored as photo.jpg at quality 95, with a
// 300-byte Exif segment leading its stream. Targets are read in bytes, so every Target() value
// compares directly with a file size.
class ImageWork : public ::testing::Test {
protected:
    ImageWork() {
        // Kept whole so that tests can compare the carried segment byte for byte with the output,
        // two bytes in, just after the start-of-image marker.
        exif_ = testsupport::ExifSegment(300);  // 310 bytes with its marker
        picture_ = testsupport::PhotoLike(160, 120, 5);
        photo_ = testsupport::EncodeJpeg(picture_, {.quality = 95, .leading_segments = {exif_}});
        testsupport::WriteFile(Source(), photo_);
        // The byte unit makes MaxSize a plain byte count; no unit scaling enters any expected
        // figure below.
        fixture_.option.MaxSizeUnit = engine::kUnitByte;
    }
    std::string Source() const { return dir_ / "photo.jpg"; }
    std::string Output() const { return dir_ / "out.jpg"; }
    // Narrowed to int32_t to fit the settings field; the targets used here are fractions of a
    // small photo's size.
    void Target(uint64_t bytes) { fixture_.option.MaxSize = static_cast<int32_t>(bytes); }
    // Returns the run so that tests can read its Progress() after the file is done.
    pipeline::Run& RunFile() { return fixture_.RunFile(Source(), Output()); }
    // Exactly one outcome is expected per run. When none arrived, a default outcome is added so
    // that the returned reference stays valid, and the test fails on the expectation instead of
    // reading past the end.
    const ImageOutcome& Outcome() {
        EXPECT_EQ(fixture_.observer.outcomes.size(), 1u);
        if (fixture_.observer.outcomes.empty()) fixture_.observer.outcomes.emplace_back();
        return fixture_.observer.outcomes[0];
    }

    TempDir dir_;
    std::vector<uint8_t> exif_;
    testsupport::Rgb picture_;
    std::vector<uint8_t> photo_;
    testsupport::RunFixture fixture_;
};

TEST_F(ImageWork, AFileAlreadySmallEnoughIsSkippedAndEndsTheRunLikeAStop) {
    // A target of exactly the file's size needs no work, so the message shows the same number as
    // both the file size and the limit.
    Target(photo_.size());  // equal counts as small enough
    RunFile();
    const auto messages = fixture_.recorder.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "指定されたファイルは既に上限サイズ以下になっています\n\n画像ファイル\t: " + Source() +
                                    "\n画像ファイルサイズ\t: " + std::to_string(photo_.size()) +
                                    " Byte\n上限サイズ\t: " + std::to_string(photo_.size()) + " Byte");
    EXPECT_EQ(messages[0].style.icon, platform::MessageIcon::Warning);
    EXPECT_EQ(messages[0].owner, RecordingObserver::RunWindow());
    // Skipping ends the run like a stop and without the information beep, unlike a finished run,
    // as in the folder test below.
    EXPECT_TRUE(fixture_.observer.end.ended_like_stop);
    EXPECT_FALSE(fixture_.observer.end.information_beep);
    EXPECT_FALSE(testsupport::FileExists(Output()));
    EXPECT_EQ(Outcome().status, Status::Skipped);
}

TEST_F(ImageWork, NoErrorMessageSkipsSilently) {
    Target(photo_.size() + 5);
    // The same skip as above, with a target five bytes over the file's size, shows nothing when
    // NoErrorMessage is set, yet still ends the run like a stop.
    fixture_.adv.NoErrorMessage = 1;
    RunFile();
    EXPECT_TRUE(fixture_.recorder.Messages().empty());
    EXPECT_TRUE(fixture_.observer.end.ended_like_stop);
}

TEST_F(ImageWork, AnExifBlockLargerThanTheTargetSkipsTheFile) {
    fixture_.option.SaveExif = 1;
    // One byte short of the 310 the segment needs, so the file is skipped before any picture work,
    // and the message names 310.
    Target(309);
    RunFile();
    EXPECT_EQ(fixture_.recorder.Texts(),
              std::vector<std::string>{"Exif情報を保持するためには最低 310 Byte 以上が必要です\n\nExif情報保持の設定を"
                                       "無効にするか目的サイズを大きくしてください\n処理はスキップされます"});
    EXPECT_TRUE(fixture_.observer.end.ended_like_stop);
    EXPECT_FALSE(testsupport::FileExists(Output()));
}

TEST_F(ImageWork, AnExifBlockAsLargeAsTheTargetLeavesNothingForThePicture) {
    fixture_.option.SaveExif = 1;
    // The target equals the segment's size, leaving no room for the picture. The search runs and
    // fails; the outcome's size is the smallest file reached, the same number the message shows.
    Target(310);
    const pipeline::Run& run = RunFile();
    // The message says how close the strongest compression came: its file beside the limit.
    ASSERT_EQ(fixture_.observer.outcomes.size(), 1u);
    const uint64_t reached = fixture_.observer.outcomes[0].size;
    EXPECT_GT(reached, 310u);
    EXPECT_EQ(fixture_.recorder.Texts(),
              std::vector<std::string>{kUnreachable + std::string("\n\n最大圧縮時のサイズ\t: ") + std::to_string(reached) +
                                       " Byte\n上限サイズ\t: 310 Byte"});
    EXPECT_EQ(run.Progress().exif_bytes, 310u);
    EXPECT_EQ(run.Progress().target_bytes, 310u);
    // A failed search ends the run normally, with the beep, unlike a skip.
    EXPECT_FALSE(fixture_.observer.end.ended_like_stop);
    EXPECT_TRUE(fixture_.observer.end.information_beep);
    EXPECT_EQ(Outcome().status, Status::Failed);
    EXPECT_FALSE(testsupport::FileExists(Output()));
}

// What the decoder refuses is told once, with its cause; nothing is written and the file fails.
TEST_F(ImageWork, AFileThatCannotBeDecodedSaysWhy) {
    // Four inputs the decoder refuses: the first half of a whole stream; start- and end-of-image
    // markers padded with zeros to 3000 bytes, so there is no frame; a whole picture under a pixel
    // limit one below its 160 x 120; and a stream of many scans.
    const std::vector<uint8_t> whole = testsupport::EncodeJpeg(testsupport::PhotoLike(160, 120, 5), {.quality = 95});
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    std::vector<uint8_t> no_frame = {0xFF, 0xD8, 0xFF, 0xD9};
    no_frame.resize(3000, 0);
    const std::vector<uint8_t> scans = testsupport::ManyScansJpeg(testsupport::PhotoLike(16, 16));
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t pixel_limit;
        // Only the start is compared, since more can follow it. The "no frame" case gives an empty
        // start, so there only its title and icon are checked.
        std::string message;  // its start
        const char* title;
    } cases[] = {
        {"cut short", cut, 0, "Jpegファイルが壊れているため処理できません\n" + Source() + "\n", "Tessavo"},
        {"no frame", no_frame, 0, "", "Tessavo Core Error"},
        {"over the pixel limit", whole, 160 * 120 - 1, "画像が大きすぎるため処理できません (160 x 120)\n" + Source(), "Tessavo"},
        {"a scan bomb", scans, 0, "Jpegファイルのスキャン数が多すぎるため処理できません\n" + Source(), "Tessavo"},
    };
    Target(1000);
    for (const auto& c : cases) {
        testsupport::WriteFile(Source(), c.bytes);
        fixture_.option.PixelLimit = c.pixel_limit;
        // Cleared on each turn so that Messages() and Outcome() see this case alone.
        fixture_.recorder.Clear();
        fixture_.observer.outcomes.clear();
        RunFile();
        const auto messages = fixture_.recorder.Messages();
        ASSERT_EQ(messages.size(), 1u) << c.name;
        // rfind from position 0 returns 0 only when the text begins with the expected start.
        EXPECT_EQ(messages[0].text.rfind(c.message, 0), 0u) << c.name << ": " << messages[0].text;
        EXPECT_EQ(messages[0].title, c.title) << c.name;
        EXPECT_EQ(messages[0].style.icon, platform::MessageIcon::Error);
        EXPECT_FALSE(testsupport::FileExists(Output())) << c.name;
        EXPECT_EQ(Outcome().status, Status::Failed) << c.name;
    }
}

// Inputs that are no picture say so, whatever their size and whether or not Exif is kept, and
// count as failed; nothing is written.
TEST_F(ImageWork, MissingUnreadableAndJunkFilesNameTheirCause) {
    // 4000 bytes that begin with the PNG signature, then filler. Together with a short text file,
    // it is named .jpg so that the name cannot decide the format.
    std::vector<uint8_t> png(4000, 0x11);
    const uint8_t signature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::copy(std::begin(signature), std::end(signature), png.begin());
    testsupport::WriteFile(dir_ / "png.jpg", png);
    testsupport::WriteText(dir_ / "note.jpg", "a few words");
    const struct {
        std::string source;
        std::string message;
    } cases[] = {
        {dir_ / "missing.jpg", "指定されたファイルが見つかりません\n" + (dir_ / "missing.jpg")},
        {dir_ / "png.jpg", "対応していないフォーマットです\n" + (dir_ / "png.jpg")},
        {dir_ / "note.jpg", "対応していないフォーマットです\n" + (dir_ / "note.jpg")},
    };
    Target(1000);
    // Each input is run with Exif keeping off and on, so the Exif lookup must report the same
    // cause as the plain read.
    for (bool save_exif : {false, true}) {
        fixture_.option.SaveExif = save_exif ? 1 : 0;
        for (const auto& c : cases) {
            fixture_.recorder.Clear();
            fixture_.observer.outcomes.clear();
            fixture_.RunFile(c.source, Output());
            const auto messages = fixture_.recorder.Messages();
            ASSERT_EQ(messages.size(), 1u) << c.source;
            EXPECT_EQ(messages[0].text, c.message);
            EXPECT_EQ(messages[0].style.icon, platform::MessageIcon::Error);
            EXPECT_EQ(Outcome().status, Status::Failed) << c.source;
            EXPECT_FALSE(testsupport::FileExists(Output()));
        }
    }
}

// An empty output path with OverWrite set writes over the source, with the segment read before the
// search.
TEST_F(ImageWork, OverwriteCarriesTheExifReadBeforeTheSearch) {
    fixture_.option.SaveExif = 1;
    fixture_.option.OverWrite = 1;
    // 60% of the photo's size, reachable at the full picture size, so the result is Written.
    const uint64_t target = photo_.size() * 6 / 10;
    Target(target);
    const pipeline::Run& run = fixture_.RunFile(Source(), "");
    EXPECT_TRUE(fixture_.recorder.Messages().empty());
    const std::vector<uint8_t> written = testsupport::ReadFile(Source());
    EXPECT_LE(written.size(), target);
    ASSERT_GT(written.size(), 2 + exif_.size());
    // The carried segment sits right after the two-byte start-of-image marker.
    EXPECT_TRUE(std::equal(exif_.begin(), exif_.end(), written.begin() + 2));
    EXPECT_EQ(testsupport::DecodeJpeg(written).width, 160u);
    EXPECT_EQ(run.Progress().exif_bytes, 310u);
    EXPECT_EQ(Outcome().status, Status::Written);
    EXPECT_EQ(Outcome().size, written.size());
    EXPECT_EQ(Outcome().destination, Source());
    // Only the photo remains in the folder, so no temporary file is left behind by writing over
    // it.
    EXPECT_EQ(testsupport::ListFolder(dir_.Path()), std::vector<std::string>{"photo.jpg"});
}

// The written stream is exactly what the encoder makes of the decoded picture at the quality
// found, and every read-out counts the carried segment.
TEST_F(ImageWork, TheOutputIsTheEncodersStreamAfterTheSegment) {
    // Any quality found by the search serves; the expected bytes are rebuilt from it below.
    fixture_.option.SaveExif = 1;
    const uint64_t target = photo_.size() / 2;
    Target(target);
    const pipeline::Run& run = RunFile();
    const ImageOutcome outcome = Outcome();
    ASSERT_EQ(outcome.status, Status::Written);
    const auto decoded = testsupport::DecodeJpeg(photo_);
    testsupport::Rgb pixels{decoded.width, decoded.height, decoded.samples};
    // The same decoded pixels, options from the same settings and the quality the search settled
    // on must give the encoder's exact stream.
    const std::vector<uint8_t> stream =
        engine::EncodeJpeg(testsupport::Prepared(pixels),
                           engine::EncoderOptionsFromSettings(fixture_.option, fixture_.adv), outcome.quality)
            .bytes;
    // Spliced as the writer does: the start-of-image marker, the segment, then the encoder's
    // stream without its own first two bytes.
    std::vector<uint8_t> expected = {0xFF, 0xD8};
    expected.insert(expected.end(), exif_.begin(), exif_.end());
    expected.insert(expected.end(), stream.begin() + 2, stream.end());
    EXPECT_EQ(testsupport::ReadFile(Output()), expected);

    const pipeline::RunProgress progress = run.Progress();
    EXPECT_EQ(progress.target_bytes, target);
    EXPECT_EQ(progress.quality, outcome.quality);
    // The final size read out includes the segment and the marker.
    EXPECT_EQ(progress.current_bytes, expected.size());
    ASSERT_FALSE(fixture_.observer.progress.empty());
    for (const pipeline::ImageProgress& trial : fixture_.observer.progress) {
        EXPECT_EQ(trial.target_bytes, target);
        // Every trial reports a size above 310, so the segment is counted in each trial, not only
        // in the final figure.
        EXPECT_GT(trial.current_bytes, 310u);
    }
    EXPECT_EQ(fixture_.observer.progress.back().current_bytes, expected.size());
}

// A comment that holds what a byte scan would take for an Exif marker must not become the
// "segment" that is carried: the photo stays a photo, also when written over itself.
TEST_F(ImageWork, AFakeExifMarkerInACommentIsNotCarried) {
    // A comment segment (FF FE) of length 12, covering its two length bytes and ten payload bytes.
    // Its payload holds FF E1 and "Exif", which a scan through payloads would take for an Exif
    // segment.
    const std::vector<uint8_t> comment = {0xFF, 0xFE, 0x00, 0x0C, 0xFF, 0xE1, 0x00, 0x00, 'E', 'x', 'i', 'f', 0, 0};
    const std::vector<uint8_t> photo =
        testsupport::EncodeJpeg(picture_, {.quality = 95, .leading_segments = {comment}});
    testsupport::WriteFile(Source(), photo);
    fixture_.option.SaveExif = 1;
    // Written over itself, so a wrongly carried segment would spoil the only copy. Decoding its
    // sides afterwards checks that it is still a picture.
    fixture_.option.OverWrite = 1;
    Target(photo.size() / 2);
    fixture_.RunFile(Source(), "");
    EXPECT_EQ(Outcome().status, Status::Written);
    const auto decoded = testsupport::DecodeJpeg(testsupport::ReadFile(Source()));
    EXPECT_EQ(decoded.width, 160u);
    EXPECT_EQ(decoded.height, 120u);
}

// A FIFO or a device named like a photo is not read (reading would wait for a writer forever).
TEST_F(ImageWork, AFifoNamedLikeAPhotoIsRefusedAtOnce) {
    const std::string fifo = dir_ / "pipe.jpg";
    // No writer ever opens this FIFO, so a read would block; the run must refuse it with the
    // read-failure message.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    Target(1000);
    fixture_.RunFile(fifo, Output());
    EXPECT_EQ(fixture_.recorder.Texts(), std::vector<std::string>{"Jpegファイルの読み込みに失敗しました\n" + fifo});
    EXPECT_EQ(Outcome().status, Status::Failed);
    fixture_.recorder.Clear();
    // A character device that never reaches an end is refused the same way.
    fixture_.RunFile("/dev/zero", Output());
    EXPECT_EQ(fixture_.recorder.Texts(), std::vector<std::string>{"Jpegファイルの読み込みに失敗しました\n/dev/zero"});
}

TEST_F(ImageWork, AReadOnlyOriginalIsNotWrittenOver) {
    // Read-only permissions with OverWrite set. The original's bytes are compared afterwards to
    // show it was left untouched.
    ASSERT_EQ(chmod(Source().c_str(), 0444), 0);
    fixture_.option.OverWrite = 1;
    Target(photo_.size() / 2);
    fixture_.RunFile(Source(), "");
    EXPECT_EQ(fixture_.recorder.Texts(), std::vector<std::string>{"書き込みが許可されていないため上書きできません\n" + Source()});
    EXPECT_EQ(Outcome().status, Status::Failed);
    EXPECT_EQ(testsupport::ReadFile(Source()), photo_);
}

TEST_F(ImageWork, TheLowestQualityResultCarriesNoExif) {
    fixture_.option.SaveExif = 1;
    fixture_.option.EnableLowestQuality = 1;
    // A floor of 95 against a target of a third: the search stops at 95 still over the target and
    // writes that file anyway.
    fixture_.option.LowestQuality = 95;
    Target(photo_.size() / 3);
    RunFile();
    ASSERT_TRUE(testsupport::FileExists(Output()));
    // An offset of 0 is taken as "no segment", since a real one starts after the start-of-image
    // marker.
    EXPECT_EQ(pipeline::FindExifSegmentInFile(Output()).offset, 0u);
    EXPECT_EQ(Outcome().status, Status::WrittenOverTarget);
    EXPECT_EQ(Outcome().quality, 95);
    const uint64_t written = testsupport::FileSize(Output());
    EXPECT_EQ(fixture_.recorder.Texts(),
              std::vector<std::string>{"目的サイズ以上ですが品質の下限値に達したため処理を中止します\n\n品質の下限値でのサイズ\t: " +
                                       std::to_string(written) + " Byte\n上限サイズ\t: " +
                                       std::to_string(photo_.size() / 3) + " Byte"});
}

TEST_F(ImageWork, AStopDuringTheSearchWritesNothing) {
    fixture_.option.SaveExif = 1;
    // With FindOptimizeQuality off, the stop is requested from inside the progress callback at the
    // moment quality 98 is reported.
    fixture_.option.FindOptimizeQuality = 0;
    Target(photo_.size() / 4);
    fixture_.observer.on_progress = [this](const pipeline::ImageProgress& progress) {
        if (progress.quality == 98) fixture_.run->RequestStop();
    };
    RunFile();
    EXPECT_FALSE(testsupport::FileExists(Output()));
    // A stop writes nothing, records the quality it stopped at, and shows no message.
    EXPECT_EQ(Outcome().status, Status::Stopped);
    EXPECT_EQ(Outcome().quality, 98);
    EXPECT_TRUE(fixture_.recorder.Messages().empty());
}

// Two identical inputs with the same target must give identical outputs, each at or under the
// target.
TEST_F(ImageWork, EveryFileOfAFolderStartsFromTheFullTarget) {
    fixture_.option.SaveExif = 1;
    Target(photo_.size() / 2);
    std::filesystem::create_directories(dir_ / "in");
    std::filesystem::create_directories(dir_ / "out");
    testsupport::WriteFile(dir_ / "in/a.jpg", photo_);
    testsupport::WriteFile(dir_ / "in/b.jpg", photo_);
    // A folder request runs every file in it to the end, each with its own outcome.
    fixture_.RunToEnd(fixture_.Request(pipeline::InputKind::Folder, dir_ / "in", dir_ / "out"));
    ASSERT_EQ(fixture_.observer.outcomes.size(), 2u);
    for (const ImageOutcome& outcome : fixture_.observer.outcomes) {
        EXPECT_EQ(outcome.status, Status::Written);
        EXPECT_EQ(outcome.size, testsupport::FileSize(outcome.destination));
        EXPECT_LE(outcome.size, photo_.size() / 2);
    }
    // The same picture and target give the same file twice.
    EXPECT_EQ(testsupport::ReadFile(dir_ / "out/a.jpg"), testsupport::ReadFile(dir_ / "out/b.jpg"));
    EXPECT_FALSE(fixture_.observer.end.ended_like_stop);
    EXPECT_TRUE(fixture_.observer.end.information_beep);
}

}  // namespace

namespace {

// The size of the picture at `long_side` on its longer side, coded at `quality` as the run codes it.
uint64_t SizeAtSide(const testsupport::Rgb& picture, uint32_t long_side, int32_t quality,
                    const engine::EncoderOptions& options) {
    // The sides keep the picture's aspect with `long_side` on the longer side; the picture is
    // resized to them and only the coded size is measured, with no Exif segment.
    const engine::PictureSides sides = engine::SidesForLongSide(picture.width, picture.height, long_side);
    const std::optional<engine::PreparedPicture> smaller =
        engine::ResizePicture(testsupport::Prepared(picture), sides.width, sides.height);
    EXPECT_TRUE(smaller);
    // A failed resize is already recorded as a failed expectation; 0 just lets the caller go on.
    if (!smaller) return 0;
    const engine::MeasuredStream measured = engine::MeasureJpeg(*smaller, options, quality);
    EXPECT_TRUE(measured.ok);
    return measured.size;
}

// A picture that no quality brings under the target is written at the largest size that fits at
// the shrink quality (or the lowest quality allowed, when that is higher), never below it, with
// its Exif segment; off, it fails as it always has; one that fits at some quality keeps its size.
TEST_F(ImageWork, ShrinkToFitWritesTheLargestSizeThatFits) {
    const testsupport::DecodedJpeg decoded = testsupport::DecodeJpeg(photo_);
    const testsupport::Rgb source{decoded.width, decoded.height, decoded.samples};
    const engine::EncoderOptions options =
        engine::EncoderOptionsFromSettings(engine::DefaultOptionSettings(), engine::DefaultAdvOptionSettings());
    const uint64_t at_zero = SizeAtSide(source, 160, 0, options);
    // The Exif segment and nine tenths of what quality 0 reaches (the tables and headers of any
    // stream take some 600 bytes of it).
    const uint64_t target = 310 + at_zero * 9 / 10;

    const struct {
        const char* name;
        bool shrink;
        bool floor;
        int32_t quality_at_least;
    } cases[] = {{"off", false, false, 0}, {"on", true, false, 75}, {"floor_above", true, true, 85}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset on each turn, so that FileExists, Outcome() and Texts() reflect only this case.
        std::filesystem::remove(Output());
        fixture_.observer.outcomes.clear();
        fixture_.recorder.Clear();
        fixture_.option.SaveExif = 1;
        fixture_.option.ShrinkToFit = c.shrink ? 1 : 0;
        fixture_.option.ShrinkQuality = 75;
        fixture_.option.EnableLowestQuality = c.floor ? 1 : 0;
        fixture_.option.LowestQuality = 85;
        Target(target);
        RunFile();
        const ImageOutcome outcome = Outcome();
        if (!c.shrink) {
            EXPECT_EQ(outcome.status, Status::Failed);
            ASSERT_EQ(fixture_.recorder.Texts().size(), 1u);
            EXPECT_EQ(fixture_.recorder.Texts()[0].rfind(kUnreachable, 0), 0u);
            EXPECT_FALSE(testsupport::FileExists(Output()));
            continue;
        }
        EXPECT_TRUE(fixture_.recorder.Messages().empty());
        ASSERT_EQ(outcome.status, Status::Written);
        EXPECT_GE(outcome.quality, c.quality_at_least);
        const std::vector<uint8_t> written = testsupport::ReadFile(Output());
        // Strictly under the target, as the largest side was found with a strict bound.
        EXPECT_LT(written.size(), target);
        EXPECT_EQ(written.size(), outcome.size);
        EXPECT_EQ(std::vector<uint8_t>(written.begin() + 2, written.begin() + 2 + 310), exif_);
        EXPECT_EQ(outcome.shrunk_from.width, 160u);
        EXPECT_EQ(outcome.shrunk_from.height, 120u);
        // 160 x 120 is landscape, so the width is the longer side and fixes the height through
        // SidesForLongSide.
        const uint32_t side = outcome.shrunk_to.width;
        EXPECT_EQ(outcome.shrunk_to.height, engine::SidesForLongSide(160, 120, side).height);
        const testsupport::DecodedJpeg output = testsupport::DecodeJpeg(written);
        EXPECT_EQ(output.width, outcome.shrunk_to.width);
        EXPECT_EQ(output.height, outcome.shrunk_to.height);
        // The largest: one pixel more on the longer side does not fit at the quality it was sized at.
        EXPECT_LT(SizeAtSide(source, side, c.quality_at_least, options), target - 310);
        EXPECT_GE(SizeAtSide(source, side + 1, c.quality_at_least, options), target - 310);
    }

    // A target that some quality meets: written at the picture's own size.
    std::filesystem::remove(Output());
    fixture_.observer.outcomes.clear();
    fixture_.option.SaveExif = 0;
    fixture_.option.EnableLowestQuality = 0;
    // ShrinkToFit is still on from the last case, so this shows that it leaves a picture at its
    // own size when some quality meets the target; shrunk_to stays empty.
    Target(photo_.size() / 2);
    RunFile();
    EXPECT_EQ(Outcome().status, Status::Written);
    EXPECT_TRUE(Outcome().shrunk_to.Empty());
    EXPECT_EQ(testsupport::DecodeJpeg(testsupport::ReadFile(Output())).width, 160u);
}

}  // namespace
