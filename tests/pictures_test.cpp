// The picture files read back through libpng and giflib: PNG snapshots, the GIF replay's
// frames and delays, and the script runner's picture options.
#include <gif_lib.h>
#include <png.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "binary.h"
#include "game.h"
#include "gif_replay.h"
#include "picture_recorder.h"
#include "png_file.h"
#include "script.h"
#include "script_host.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using pictures::IndexedImage;

// A folder of its own for each test, removed afterwards.
struct TempDir {
    // The process id and the test's name keep tests that run at the same time in separate
    // processes out of each other's folders.
    fs::path path = fs::temp_directory_path() / ("tapatan-pictures-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

// The result looks at the caller's page, so the page must outlive every use of it. A temporary
// page lasts only to the end of the full expression it is made in.
render::TextScreen screen_of(const std::array<std::uint8_t, render::kPageBytes>& page, int row = 0, int column = 0,
                             render::CursorShape shape = render::CursorShape::hidden) {
    return {page, row, column, shape, std::nullopt};
}

// The renderer's picture in RGB, each pixel repeated `scale` times each way.
std::vector<std::uint8_t> expected_rgb(const render::TextScreen& screen, std::uint64_t ms, int scale) {
    std::vector<std::uint8_t> native(render::kRgbBytes);
    // The renderer takes a span of fixed length, so the vector must hold exactly kRgbBytes.
    render::render_rgb(screen, ms, std::span<std::uint8_t, render::kRgbBytes>(native));
    const int width = render::kImageWidth * scale, height = render::kImageHeight * scale;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width * height * 3));
    // Integer division picks the source pixel: at scale 3, output columns 6 to 8 all read native
    // column 2. This repeats the enlarging separately from `render_scaled`, so the two can be
    // checked against each other.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                out[static_cast<std::size_t>((y * width + x) * 3 + c)] =
                    native[static_cast<std::size_t>(((y / scale) * render::kImageWidth + x / scale) * 3 + c)];
    return out;
}

struct DecodedPng {
    int width = 0, height = 0;
    bool indexed16 = false;  // a colour map of the 16 palette colours
    std::vector<std::uint8_t> rgb;
};

// A file that cannot be opened or decoded fails the test without ending it, and the caller gets
// whatever was filled in so far, so later comparisons fail too instead of crashing.
DecodedPng read_png(const fs::path& path) {
    DecodedPng decoded;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        ADD_FAILURE() << path << ": " << png.message;
        return decoded;
    }
    // The format read from the header must be looked at before the next line replaces it with the
    // one asked for.
    decoded.indexed16 = (png.format & PNG_FORMAT_FLAG_COLORMAP) && png.colormap_entries == 16;
    png.format = PNG_FORMAT_RGB;
    decoded.width = static_cast<int>(png.width);
    decoded.height = static_cast<int>(png.height);
    // The size macro works from `format`, so it gives three bytes a pixel only once RGB has been
    // chosen.
    decoded.rgb.resize(PNG_IMAGE_SIZE(png));
    // A row stride of 0 tells libpng that the rows lie tightly packed, which is the layout
    // `expected_rgb` builds.
    if (!png_image_finish_read(&png, nullptr, decoded.rgb.data(), 0, nullptr)) ADD_FAILURE() << png.message;
    return decoded;
}

// Every frame as a viewer composes it (each drawn over the last), with its delay.
struct DecodedGif {
    int width = 0, height = 0;
    bool vga_palette = false;
    bool loops_for_ever = false;
    std::vector<std::vector<std::uint8_t>> canvases;
    std::vector<int> delays_cs;
};

DecodedGif read_gif(const fs::path& path) {
    DecodedGif decoded;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    // Without a handle the reason is in `error`; once the file is open, giflib keeps it in the
    // handle. The handle has to be closed on this path too.
    if (!gif || DGifSlurp(gif) == GIF_ERROR) {
        ADD_FAILURE() << path << ": " << GifErrorString(gif ? gif->Error : error);
        if (gif) DGifCloseFile(gif, &error);
        return decoded;
    }
    decoded.width = gif->SWidth;
    decoded.height = gif->SHeight;
    decoded.vga_palette = gif->SColorMap && gif->SColorMap->ColorCount == 16;
    // The flag is also the loop's condition, so the first colour that differs ends the comparison
    // and leaves it false.
    for (int i = 0; decoded.vga_palette && i < 16; ++i) {
        const GifColorType c = gif->SColorMap->Colors[i];
        decoded.vga_palette = render::kVgaPalette[static_cast<std::size_t>(i)] == render::Rgb{c.Red, c.Green, c.Blue};
    }
    // One canvas serves all frames: a frame that covers only part of the picture leaves the rest
    // as the frames before it drew it.
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(decoded.width * decoded.height));
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        // Looping is stored as two blocks in a row, the application's name and then three bytes: a
        // 1 and a 16-bit repeat count, where 0 means for ever. Stopping one short of the end keeps
        // `next` within the array.
        for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            const ExtensionBlock& next = image.ExtensionBlocks[e + 1];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0" && next.ByteCount == 3 &&
                next.Bytes[0] == 1 && next.Bytes[1] == 0 && next.Bytes[2] == 0)
                decoded.loops_for_ever = true;
        }
        // A frame without a graphics control block leaves the delay at 0, which the checks on
        // delays then catch.
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, i, &control);
        decoded.delays_cs.push_back(control.DelayTime);
        const GifImageDesc& box = image.ImageDesc;
        // Each box is copied row by row to its place on the canvas. Transparency and disposal are
        // not looked at, so this holds for frames that are opaque and stay in place.
        for (int y = 0; y < box.Height; ++y)
            std::copy_n(image.RasterBits + y * box.Width, box.Width,
                        canvas.begin() + (box.Top + y) * decoded.width + box.Left);
        // The canvas is copied here, since the next frame goes on drawing over the same one.
        decoded.canvases.push_back(canvas);
    }
    DGifCloseFile(gif, &error);
    return decoded;
}

// The text starts at row 10, column 30, and must fit on the page. Other cells hold character 0 in
// attribute 0x17, so pages made here differ only in the text's cells.
std::array<std::uint8_t, render::kPageBytes> page_with(std::string_view text, std::uint8_t attribute) {
    std::array<std::uint8_t, render::kPageBytes> page{};
    for (std::size_t i = 0; i < page.size(); i += 2) page[i + 1] = 0x17;
    for (std::size_t i = 0; i < text.size(); ++i) {
        page[(10 * 80 + 30 + i) * 2] = static_cast<std::uint8_t>(text[i]);
        page[(10 * 80 + 30 + i) * 2 + 1] = attribute;
    }
    return page;
}

TEST(PngFile, DecodesToTheRenderersPictureAtEachScale) {
    TempDir dir;
    const auto title = testing_support::run_program("", [] { pc::main(); });
    const auto screen = screen_of(title.video, title.cursor.row, title.cursor.column,
                                  static_cast<render::CursorShape>(title.cursor.shape));
    // `write_png` returns something that tests true on an error, hence ASSERT_FALSE here and
    // EXPECT_TRUE below for a folder that does not exist.
    for (int scale : {1, 3}) {
        const fs::path path = dir.path / ("title" + std::to_string(scale) + ".png");
        ASSERT_FALSE(pictures::write_png(path, pictures::render_scaled(screen, 0, scale)));
        const DecodedPng png = read_png(path);
        EXPECT_EQ(png.width, 720 * scale);
        EXPECT_EQ(png.height, 400 * scale);
        EXPECT_TRUE(png.indexed16);
        EXPECT_TRUE(png.rgb == expected_rgb(screen, 0, scale)) << "scale " << scale;
    }
    EXPECT_TRUE(pictures::write_png((dir.path / "no" / "such.png").string(), pictures::render_scaled(screen, 0, 1)));
}

// Pages shown at chosen moments: what frames come out and how long each is held.
TEST(GifReplay, FramesFollowThePageAndTheBlinkWithTheirDelays) {
    const auto blank = page_with("", 0x17);
    const auto hello = page_with("HELLO", 0x1E);
    // 0x9E is 0x1E with the blink bit set.
    const auto blinking = page_with("BLINK", 0x9E);
    const auto last = page_with("LAST", 0x1F);
    for (int scale : {1, 2}) {
        TempDir dir;
        const fs::path path = dir.path / "run.gif";
        std::string error;
        auto file = pictures::GifFile::create(path.string(), 720 * scale, 400 * scale, error);
        ASSERT_TRUE(file) << error;
        {
            // The replay takes the file over and is gone at the end of this block, before the GIF
            // is read back.
            pictures::GifReplay replay(std::move(*file), scale, pictures::PictureOptions::kLargestGif);
            replay.sample(0, screen_of(blank));
            replay.sample(5, screen_of(hello));      // shown 5 ms after the first: one frame
            replay.sample(100, screen_of(blinking));  // blinks off at 229, on at 458
            replay.sample(200, screen_of(blinking));  // no change
            replay.sample(500, screen_of(last, 10, 34, render::CursorShape::normal));
            replay.finish(1234);
            EXPECT_FALSE(replay.error());
        }
        const DecodedGif gif = read_gif(path);
        EXPECT_EQ(gif.width, 720 * scale);
        EXPECT_TRUE(gif.vga_palette);
        EXPECT_TRUE(gif.loops_for_ever);
        // Delays come from times rounded to hundredths of a second, each less the one before. The
        // frame times 0, 100, 229, 458, 500, 572 and 686 ms round to 0, 10, 23, 46, 50, 57 and 69,
        // which gives 10, 13, 23, 4, 7 and 12. The blank page was shown for only 5 ms, so HELLO
        // takes its place from 0.
        struct Frame {
            render::TextScreen screen;
            std::uint64_t ms;
            int delay_cs;
        } expected[] = {
            {screen_of(hello), 0, 10},       {screen_of(blinking), 100, 13}, {screen_of(blinking), 229, 23},
            {screen_of(blinking), 458, 4},
            // The cursor blinks from 500: off at 572, on at 686, ... until the end at 1234.
            {screen_of(last, 10, 34, render::CursorShape::normal), 500, 7},
            {screen_of(last, 10, 34, render::CursorShape::normal), 572, 12},
        };
        // The loop below indexes the canvases and delays by the expected frames, so a shorter GIF
        // has to end the test here.
        ASSERT_GE(gif.canvases.size(), std::size(expected));
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            EXPECT_TRUE(pictures::render_scaled(expected[i].screen, expected[i].ms, scale).pixels == gif.canvases[i])
                << "frame " << i;
            EXPECT_EQ(gif.delays_cs[i], expected[i].delay_cs) << "frame " << i;
        }
        EXPECT_EQ(gif.canvases.size(), 11u);  // five above, then 686 800 915 1029 1143
        // The run ends at 1234 ms, which rounds to 123 hundredths; the rounding of single frames
        // does not add up.
        EXPECT_EQ(std::accumulate(gif.delays_cs.begin(), gif.delays_cs.end(), 0), 123);
    }
}

// A GIF stops at its bound, closed as a whole file, and stops costing anything: a screen
// blinking for 49 days would otherwise be 18 million frames.
TEST(GifReplay, StopsAtItsBoundAsAWholeFile) {
    TempDir dir;
    const fs::path path = dir.path / "run.gif";
    std::string error;
    auto file = pictures::GifFile::create(path.string(), 720, 400, error);
    ASSERT_TRUE(file) << error;
    constexpr std::uint64_t kLimit = 20000;
    std::optional<std::uint64_t> stopped;
    {
        pictures::GifReplay replay(std::move(*file), 1, kLimit);
        replay.sample(0, screen_of(page_with("BLINK", 0x9E)));
        // 0xFFFFFFFF ms is about 49.7 days. The call must give up at the bound and not step
        // through every blink until then.
        replay.finish(0xFFFFFFFFu);
        EXPECT_FALSE(replay.error());
        // The stopping time is copied out because the replay does not outlive the block.
        stopped = replay.stopped_at();
    }
    ASSERT_TRUE(stopped);
    const auto size = fs::file_size(path);
    // The bound is checked against what has been written, so the file ends on or just past it,
    // never short of it.
    EXPECT_GE(size, kLimit);
    EXPECT_LT(size, kLimit + 4096);  // past the bound by one small frame at most
    const DecodedGif gif = read_gif(path);
    ASSERT_GT(gif.canvases.size(), 10u);
    // It stopped within minutes of blinking, and its delays add up to that time.
    EXPECT_LT(*stopped, 3600000u);
    const int total_cs = std::accumulate(gif.delays_cs.begin(), gif.delays_cs.end(), 0);
    // The 250 ms allowed is a little more than one blink phase of 229 ms, so the delays may miss
    // the stopping time by about one frame.
    EXPECT_LE(std::abs(static_cast<long>(total_cs) * 10 - static_cast<long>(*stopped)), 250) << *stopped;
}

// Through the runner: the run and its transcript are those of a run without a GIF; the
// recorder says where the GIF stopped, and why.
TEST(PictureOptions, AGifPastItsBoundEndsButTheRunGoesOn) {
    TempDir dir;
    const std::string game = "x wait:600000 1 4 2 5 3 k x";
    // Each call parses the script again, because `run_script` takes it over. Both runs write to
    // the same path, so the text is returned as a string before the next run replaces the file.
    auto transcript_of = [&](host::RunObserver* observer) {
        const std::string out = (dir.path / "transcript").string();
        auto parsed = script::parse(game);
        EXPECT_EQ(script::run_script(std::move(std::get<script::Script>(parsed)), out.c_str(), pc::main, {}, {}, observer),
                  0);
        std::ifstream in(out);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    pictures::PictureOptions options;
    options.gif_path = (dir.path / "game.gif").string();
    options.gif_limit = 30000;
    std::string error;
    auto recorder = pictures::PictureRecorder::create(options, error);
    ASSERT_TRUE(recorder) << error;
    const std::string with_gif = transcript_of(recorder.get());
    EXPECT_EQ(with_gif, transcript_of(nullptr));
    // The run itself returned status 0, so the recorder's error is the only sign that the GIF was
    // cut short.
    ASSERT_TRUE(recorder->error());
    EXPECT_NE(recorder->error()->find("game.gif: it reached the 30000 bytes a GIF may hold, so it ends at t="),
              std::string::npos)
        << *recorder->error();
    EXPECT_FALSE(read_gif(options.gif_path).canvases.empty());
}

// Times are rounded and then subtracted: 25, 50, 75, 100 and 125 ms become 3, 5, 8, 10 and 13
// hundredths, so the delays are 3, 2, 3, 2 and 3 and still sum to 13. A change under 20 ms after a
// frame began replaces that frame's picture and keeps its start, so pictures at 0, 10 and 19 ms
// become one frame that shows the third.
TEST(FrameTimeline, DelaysNeverUnderTwentyMsAndSumToTheRun) {
    // Pictures told apart by their first pixel; (time, picture) in, (picture, delay) out.
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint64_t, std::uint8_t>> shown;
        std::uint64_t end;
        std::vector<std::pair<std::uint8_t, int>> frames;
    } cases[] = {
        {"each held as long as it showed", {{0, 1}, {250, 2}, {1000, 3}}, 1500, {{1, 25}, {2, 75}, {3, 50}}},
        {"rounding carried, not summed", {{0, 1}, {25, 2}, {50, 3}, {75, 4}, {100, 5}}, 125,
         {{1, 3}, {2, 2}, {3, 3}, {4, 2}, {5, 3}}},
        {"changes within 20 ms: the later picture", {{0, 1}, {10, 2}, {19, 3}, {40, 4}}, 60, {{3, 4}, {4, 2}}},
        {"a repeated picture is no new frame", {{0, 1}, {30, 1}, {60, 2}}, 100, {{1, 6}, {2, 4}}},
        {"the last frame is held 20 ms at least", {{0, 1}, {100, 2}}, 101, {{1, 10}, {2, 2}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::uint8_t, int>> frames;
        // The timeline hands over a picture together with its delay, so a frame can come out only
        // when the next one starts or the run ends.
        pictures::FrameTimeline timeline([&](const IndexedImage& picture, int delay_cs) {
            frames.emplace_back(picture.pixels[0], delay_cs);
        });
        for (auto [t, id] : c.shown) timeline.show(t, IndexedImage{1, 1, {id}});
        // Without this call the last picture would never be handed over, as no later one closes
        // it.
        timeline.end(c.end);
        EXPECT_EQ(frames, c.frames) << c.what;
    }
}

// The runner's options end to end: a whole short game.
TEST(PictureOptions, WholeGameAsPngSnapshotsAndAGif) {
    TempDir dir;
    const fs::path script = dir.path / "game.keys";
    std::ofstream(script) << "snap x 1 4 2 5 snap 3 k x\n";
    const auto run = testing_support::run_tapatan("--script '" + script.string() + "' --png '" + (dir.path / "png").string() +
                                                  "' --gif '" + (dir.path / "game.gif").string() + "' --scale 2");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto transcript = testing_support::parse_transcript(run.out);
    // The script says `snap` twice and three snapshots come out; the last is the screen the run
    // ended on, which the GIF is compared with below.
    ASSERT_EQ(transcript.snaps.size(), 3u);

    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path / "png")) files += entry.path().extension() == ".png";
    EXPECT_EQ(files, 3);
    for (std::size_t i = 0; i < transcript.snaps.size(); ++i) {
        const auto& snap = transcript.snaps[i];
        const auto screen = screen_of(snap.video, snap.cursor_row, snap.cursor_column,
                                      static_cast<render::CursorShape>(snap.shape));
        char name[32];
        std::snprintf(name, sizeof name, "%04d.png", static_cast<int>(i) + 1);
        // Files are numbered from 1 in the order of the transcript's snapshots. They are compared
        // with the picture at 0 ms, so a snapshot shows blinking characters and the cursor in
        // their first phase, whatever the time of the run.
        EXPECT_TRUE(read_png(dir.path / "png" / name).rgb == expected_rgb(screen, 0, 2)) << name;
    }

    // exit t=MS status=0
    const std::uint64_t length_ms = std::stoull(transcript.last_line.substr(transcript.last_line.find("t=") + 2));
    const DecodedGif gif = read_gif(dir.path / "game.gif");
    ASSERT_FALSE(gif.delays_cs.empty());
    const int total_cs = std::accumulate(gif.delays_cs.begin(), gif.delays_cs.end(), 0);
    // The last frame is held for at least 20 ms even if the run ends sooner, so the total may
    // differ from the run's length by that much.
    EXPECT_LE(std::abs(static_cast<long>(total_cs) * 10 - static_cast<long>(length_ms)), 20) << length_ms;
    for (int delay : gif.delays_cs) EXPECT_GE(delay, 2);
    // It ends on the final snapshot, in one of its blink phases.
    const auto& final_snap = transcript.snaps.back();
    const auto final_screen = screen_of(final_snap.video, final_snap.cursor_row, final_snap.cursor_column,
                                        static_cast<render::CursorShape>(final_snap.shape));
    // The four times cover each pairing of the two phases: at 0 cursor and characters are both
    // shown, at 115 only the characters, at 229 only the cursor, and at 343 neither.
    bool final_shown = false;
    for (std::uint64_t phase_ms : {0, 115, 229, 343})
        final_shown |= pictures::render_scaled(final_screen, phase_ms, 2).pixels == gif.canvases.back();
    EXPECT_TRUE(final_shown);
}

// A folder with pictures of an earlier run: one note says so; this run's still come from
// 0001.png on. An empty or new folder gets no note.
TEST(PictureOptions, AFolderWithOlderNumberedPicturesIsNoted) {
    TempDir dir;
    const fs::path folder = dir.path / "png";
    fs::create_directories(folder);
    // Only names of exactly four digits count, so `notes.png` and `123.png` are left out of the
    // two. Each file is 3 bytes long, which lets the size checks below tell an old file from a new
    // picture.
    for (const char* name : {"0001.png", "0009.png", "notes.png", "123.png"}) std::ofstream(folder / name) << "old";
    const auto used = testing_support::run_tapatan("--script - --png '" + folder.string() + "'", "x");
    EXPECT_EQ(used.status, 3);
    EXPECT_NE(used.err.find("holds 2 numbered pictures already (0001.png to 0009.png)"), std::string::npos) << used.err;
    EXPECT_NE(fs::file_size(folder / "0001.png"), 3u);  // this run's
    EXPECT_EQ(fs::file_size(folder / "0009.png"), 3u);  // the earlier run's, named
    const auto fresh = testing_support::run_tapatan("--script - --png '" + (dir.path / "new").string() + "'", "x");
    EXPECT_EQ(fresh.err.find("note:"), std::string::npos) << fresh.err;
}

TEST(PictureOptions, UnwritablePlacesStopTheRunBeforeItStarts) {
    TempDir dir;
    std::ofstream(dir.path / "file") << "x";
    // Three ways a place can fail: the GIF's folder is missing, a plain file stands where the
    // folder should be, and a folder is asked for below a plain file. Status 2 with no output
    // shows that the transcript never began.
    for (const std::string& option : {"--gif '" + (dir.path / "missing" / "x.gif").string() + "'",
                                      "--png '" + (dir.path / "file").string() + "'",
                                      "--png '" + (dir.path / "file" / "below").string() + "'"}) {
        const auto run = testing_support::run_tapatan("--script - " + option, "x 1 4 2 5 3 k x");
        EXPECT_EQ(run.status, 2) << option;
        EXPECT_EQ(run.out, "") << option;
        EXPECT_NE(run.err.find("tapatan: cannot"), std::string::npos) << run.err;
    }
    for (const char* bad : {"--scale 0", "--scale 5", "--scale two", "--png d", "--gif g.gif"}) {
        // The third character is 's' only for the `--scale` cases, which get a script added;
        // `--png` and `--gif` are left without one, and that is refused too.
        const auto run = testing_support::run_tapatan(std::string(bad) + (bad[2] == 's' ? " --script -" : ""), "");
        EXPECT_EQ(run.status, 2) << bad;
        EXPECT_EQ(run.out, "") << bad;
    }
}

// The README's pictures are what the program draws now: a change to the screens must come
// with ./scripts/pictures run again.
TEST(ReadmePictures, MatchWhatTheirKeyScriptsMakeNow) {
    TempDir dir;
    const fs::path pictures = fs::path(TAPATAN_SOURCE_DIR) / "docs" / "pictures";
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(pictures)) {
        const std::string name = entry.path().filename().string();
        // Both suffixes are nine characters long. The length is checked first because the
        // subtraction is unsigned and would wrap round for a shorter name.
        const auto suffix = name.size() > 9 ? name.substr(name.size() - 9) : "";
        if (suffix != ".png.keys" && suffix != ".gif.keys") continue;
        const std::string stem = name.substr(0, name.size() - 9);
        const fs::path made = dir.path / stem;
        const bool gif = suffix == ".gif.keys";
        const auto run = testing_support::run_tapatan("--script '" + entry.path().string() + "' --out /dev/null " +
                                                      (gif ? "--gif '" + made.string() + ".gif'" : "--png '" + made.string() + "'"));
        ASSERT_TRUE(run.status == 0 || run.status == 3) << name << ": " << run.err;
        if (gif) {
            // Composed frames and delays are compared, not the files' bytes, so a different
            // encoding of the same pictures still passes.
            const DecodedGif now = read_gif(made.string() + ".gif"), committed = read_gif(pictures / (stem + ".gif"));
            EXPECT_TRUE(now.canvases == committed.canvases) << stem << ".gif: run ./scripts/pictures";
            EXPECT_EQ(now.delays_cs, committed.delays_cs) << stem << ".gif: run ./scripts/pictures";
        } else {
            std::vector<fs::path> screens;
            for (const auto& png : fs::directory_iterator(made)) screens.push_back(png.path());
            ASSERT_FALSE(screens.empty()) << name;
            // A folder is listed in no fixed order. The numbers are padded with zeros, so the
            // greatest name is the last picture, and that is the one kept in the docs.
            const fs::path last = *std::max_element(screens.begin(), screens.end());
            EXPECT_TRUE(read_png(last).rgb == read_png(pictures / (stem + ".png")).rgb) << stem << ".png: run ./scripts/pictures";
        }
        ++checked;
    }
    // Without a least number the test would pass on a folder where no key script was found.
    EXPECT_GE(checked, 6);
}

}  // namespace
