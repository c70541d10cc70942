// tickreplay as a process: the sample gives a picture, bad lines stop the run
// naming file, line and reason (or are counted with --skip-bad), a file of
// unknown shape is refused, the reading options reach the reader, empty input,
// midnight, standard input, frames, the animated GIF against the PNGs, sizes,
// and file errors.
#include "gif_frames.h"

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// exitCode stays -1 unless the child ended through exit. That covers a failed fork, a failed
// waitpid and a child killed by a signal, so every exit-code assertion fails in those cases.
struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The rgb field holds width*height*3 bytes, rows top down, packed without padding, as readPng
// fills it.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string, because
// the stream fails before the first character.
std::string readText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Counts newline characters, so a last line without '\n' is not counted: "a\nb" gives 1. The tests
// use this to demand that stderr holds exactly one line.
int lineCount(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

// Uses libpng's simplified API. The header read fills width and height, and the format is set to
// RGB before PNG_IMAGE_SIZE, so the buffer is width*height*3. The row stride of 0 means packed
// rows. Width and height are set even when the final read fails.
bool readPng(const fs::path& path, Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    png.format = PNG_FORMAT_RGB;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    return png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) != 0;
}

std::size_t distinctColours(const Image& image) {
    std::set<unsigned> colours;
    // The i + 2 bound ignores a trailing partial pixel. Each pixel is packed as 0xRRGGBB into the
    // set, so equal colours collapse into one entry.
    for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
        colours.insert(image.rgb[i] << 16 | image.rgb[i + 1] << 8 | image.rgb[i + 2]);
    }
    return colours.size();
}

// A tick line at 08:00:00 plus `index` tenths of a second, prices swinging.
std::string tickLine(int index) {
    char line[64];
    // Example: index 605 gives "08:01:00.500" with bid 1.0907 and ask 1.0909, because 605 % 13 =
    // 7. The ask is always 0.0002 above the bid, and prices repeat every 13 ticks.
    std::snprintf(line, sizeof line, "08:%02d:%02d.%d00,%.5f,%.5f", index / 600, index / 10 % 60, index % 10,
                  1.09 + (index % 13) * 0.0001, 1.0902 + (index % 13) * 0.0001);
    return line;
}

class TickreplayTest : public ::testing::Test {
protected:
    // mkdtemp rewrites the XXXXXX in place, so each test gets its own folder. TearDown deletes
    // that folder with everything the tool wrote into it.
    void SetUp() override {
        char pattern[] = "/tmp/tickreplay_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path path(const std::string& name) const { return dir_ / name; }

    fs::path writeFile(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }

    // Runs the tool in the test's folder with `input` (a file) on standard input.
    ToolRun run(const std::vector<std::string>& args, const fs::path& input = "/dev/null") const {
        // Output goes to files rather than pipes, so the parent can simply wait and then read
        // them. Each run overwrites the previous run's files.
        const fs::path outPath = path("stdout.txt");
        const fs::path errPath = path("stderr.txt");
        const pid_t child = fork();
        if (child == 0) {
            // The child switches to the test folder, so relative outputs such as "out.png" and the
            // default chart.png land there. Exit code 127 marks a failure to set up the child,
            // which is distinct from the tool's 0, 1 and 2.
            if (chdir(dir_.c_str()) != 0) _exit(127);
            if (!std::freopen(input.c_str(), "rb", stdin) || !std::freopen(outPath.c_str(), "wb", stdout) ||
                !std::freopen(errPath.c_str(), "wb", stderr)) {
                _exit(127);
            }
            std::vector<char*> argv;
            std::string binary = TICKREPLAY_BINARY;
            argv.push_back(binary.data());
            // The arguments are copied because execv needs mutable char* while args is const. The
            // argv array ends with the null pointer that execv requires.
            std::vector<std::string> copies(args);
            for (std::string& arg : copies) argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(binary.c_str(), argv.data());
            // This is reached only if execv failed. _exit leaves the child without running the
            // test framework's exit handlers, which it inherited from the parent.
            _exit(127);
        }
        ToolRun result;
        int status = 0;
        if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        result.out = readText(outPath);
        result.err = readText(errPath);
        return result;
    }

    // EXPECT rather than ASSERT records a failure but still returns the (possibly empty) image.
    // Any pixel comparison made with it then fails as well.
    Image picture(const std::string& name) const {
        Image image;
        EXPECT_TRUE(readPng(path(name), image)) << name;
        return image;
    }

    fs::path dir_;
};

// ticks(3) gives the header plus lines from tickLine(0), tickLine(1) and tickLine(2).
std::string ticks(int count, const std::string& header = "time,bid,ask\n") {
    std::string text = header;
    for (int i = 0; i < count; ++i) text += tickLine(i) + "\n";
    return text;
}

TEST_F(TickreplayTest, sampleReplayGivesAPicture) {
    // With no arguments the tool reads its sample, whose name appears on stderr, and writes
    // chart.png in the current folder. The check on chart.png.tmp demands that no temporary file
    // is left behind.
    const ToolRun result = run({});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("wrote chart.png"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("24000 ticks"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("eurusd_ticks.csv"), std::string::npos) << result.err;
    const Image image = picture("chart.png");
    EXPECT_GT(image.width, 0);
    EXPECT_GT(image.height, 0);
    // Background, candles of both kinds, EMA, grid and text.
    EXPECT_GE(distinctColours(image), 4u);
    EXPECT_FALSE(fs::exists(path("chart.png.tmp")));
}

struct BadLineCase {
    const char* line;
    const char* reason;
};

TEST_F(TickreplayTest, badLineStopsTheRunNamingFileLineAndReason) {
    const BadLineCase cases[] = {
        {"08:00:05.000,1.0x,1.1", "bid '1.0x' is not a number"},
        {"08:61:00.000,1.0,1.1", "bad time '08:61:00.000'"},
        {"08:00:05.000,1.0", "missing ask field"},
        {"08:00:05.000,1.0,inf", "ask 'inf' is not a finite number"},
    };
    for (const BadLineCase& bad : cases) {
        SCOPED_TRACE(bad.line);
        writeFile("bad.csv", "time,bid,ask\n" + tickLine(0) + "\n" + bad.line + "\n" + tickLine(1) + "\n");

        const ToolRun stopped = run({"bad.csv", "-o", "out.png"});
        EXPECT_EQ(stopped.exitCode, 1);
        EXPECT_NE(stopped.err.find("bad.csv:3: " + std::string(bad.reason)), std::string::npos) << stopped.err;
        EXPECT_FALSE(fs::exists(path("out.png")));
        EXPECT_FALSE(fs::exists(path("out.png.tmp")));

        const ToolRun skipped = run({"--skip-bad", "bad.csv", "-o", "out.png"});
        EXPECT_EQ(skipped.exitCode, 0) << skipped.err;
        EXPECT_NE(skipped.err.find("bad.csv:3: " + std::string(bad.reason)), std::string::npos) << skipped.err;
        EXPECT_NE(skipped.err.find("skipped 1 bad line"), std::string::npos) << skipped.err;
        EXPECT_NE(skipped.out.find("2 ticks"), std::string::npos) << skipped.out;
        EXPECT_TRUE(fs::exists(path("out.png")));
        // out.png is removed so that the next case's check that no output is written starts from a
        // folder without one.
        fs::remove(path("out.png"));
    }
}

TEST_F(TickreplayTest, unknownShapeIsRefusedWithTheSuggestion) {
    writeFile("shape.csv", "\n08:00:00 1.08995 1.09005\n08:00:01 1.08995 1.09005\n");
    for (const char* output : {"out.png", "out.gif"}) {
        SCOPED_TRACE(output);
        const ToolRun result = run({"--skip-bad", "shape.csv", "-o", output});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("shape.csv:2: cannot tell the columns of the first line '08:00:00 1.08995 1.09005'"),
                  std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find("--columns=time,bid,ask"), std::string::npos) << result.err;
        EXPECT_EQ(lineCount(result.err), 1);
        EXPECT_FALSE(fs::exists(path(output)));
        EXPECT_FALSE(fs::exists(path(std::string(output) + ".tmp")));
    }
}

struct ReadingRun {
    std::vector<std::string> options;
    const char* ticks;
};

TEST_F(TickreplayTest, readingOptionsReachTheReader) {
    // Two symbols, a tick of each every 100 ms from 08:00:00.
    std::string text;
    // There are 600 lines, two per 100 ms index. The expected counts show how the options behave.
    // --from=08:00:10 with --to=08:00:20 keeps indices 100–199, and --to=08:00:00.5 keeps indices
    // 0–4, so the time given to --to is itself excluded. The +01:00 offset moves the ticks to
    // 09:00:00–09:00:29.9, so --from=09:00:10 keeps 200 ticks. "eurusd" matches "EUR/USD".
    for (int i = 0; i < 300; ++i) text += "EUR/USD," + tickLine(i) + "\nGBP/USD," + tickLine(i) + "\n";
    writeFile("pairs.csv", text);
    const ReadingRun runs[] = {
        {{}, "600 ticks"},
        {{"--symbol=eurusd"}, "300 ticks"},
        {{"--symbol=eurusd", "--from=08:00:10", "--to=08:00:20"}, "100 ticks"},
        {{"--symbol=eurusd", "--time-offset=+01:00", "--from=09:00:10"}, "200 ticks"},
        {{"--columns=symbol,time,ask,bid", "--symbol=GBP/USD", "--to=08:00:00.5"}, "5 ticks"},
    };
    for (const ReadingRun& reading : runs) {
        std::vector<std::string> args = reading.options;
        // The last option tells the cases apart in failure messages.
        SCOPED_TRACE(args.empty() ? "no option" : args.back());
        args.push_back("pairs.csv");
        const ToolRun result = run(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.out.find(reading.ticks), std::string::npos) << result.out;
    }
    // A symbol that matches nothing is not an error. The tool exits 0, still writes a picture at
    // what the run shows is the default 632x453, and only warns.
    const ToolRun none = run({"--symbol=USDJPY", "pairs.csv"});
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_NE(none.out.find("(632x453, 0 ticks)"), std::string::npos) << none.out;
    EXPECT_NE(none.err.find("no tick of the file is in the chosen time range or symbol"), std::string::npos);
}

TEST_F(TickreplayTest, skipBadCountsEveryBadLine) {
    // Three good ticks are followed by eight "garbage" lines, so the plural message and the count
    // of 8 are both checked.
    std::string text = ticks(3);
    for (int i = 0; i < 8; ++i) text += "garbage\n";
    writeFile("many.csv", text);
    const ToolRun result = run({"--skip-bad", "many.csv"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("skipped 8 bad lines"), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("3 ticks"), std::string::npos);
}

TEST_F(TickreplayTest, emptyInputGivesHeaderAndFooterOnly) {
    writeFile("empty.csv", "");
    // A header-only file with CRLF draws the same pixels as an empty file. The single-tick file
    // must differ, which shows that one tick is enough to change the picture.
    writeFile("header.csv", "time,bid,ask\r\n");
    writeFile("one.csv", ticks(1));
    const ToolRun empty = run({"empty.csv", "-o", "empty.png"});
    ASSERT_EQ(empty.exitCode, 0) << empty.err;
    EXPECT_NE(empty.out.find("0 ticks"), std::string::npos);
    ASSERT_EQ(run({"header.csv", "-o", "header.png"}).exitCode, 0);
    ASSERT_EQ(run({"one.csv", "-o", "one.png"}).exitCode, 0);
    EXPECT_EQ(picture("empty.png").rgb, picture("header.png").rgb);
    EXPECT_NE(picture("empty.png").rgb, picture("one.png").rgb);
}

TEST_F(TickreplayTest, timesCrossingMidnightAreAccepted) {
    constexpr long dayMs = 24L * 3600 * 1000;
    std::string text;
    for (int i = 0; i < 140; ++i) {
        // Every 100 ms from 23:59:53.000, so the second half falls after midnight.
        const long ms = (dayMs - 7000 + i * 100L) % dayMs;
        char line[64];
        // The prices come from i % 50, so i = 7 gives bid 1.09007 and ask 1.09027.
        std::snprintf(line, sizeof line, "%02ld:%02ld:%02ld.%03ld,1.09%03d,1.09%03d\n", ms / 3600000, ms / 60000 % 60,
                      ms / 1000 % 60, ms % 1000, i % 50, i % 50 + 20);
        text += line;
    }
    writeFile("midnight.csv", text);
    const ToolRun result = run({"midnight.csv"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("140 ticks"), std::string::npos) << result.out;
}

TEST_F(TickreplayTest, standardInputGivesTheSamePictureAsTheFile) {
    const fs::path file = writeFile("ticks.csv", ticks(300));
    ASSERT_EQ(run({"ticks.csv", "-o", "fromfile.png"}).exitCode, 0);
    // The same file is fed on standard input under the name "-", and the two pictures must match
    // byte for byte.
    const ToolRun piped = run({"-", "-o", "fromstdin.png"}, file);
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_NE(piped.out.find("300 ticks"), std::string::npos);
    EXPECT_EQ(picture("fromstdin.png").rgb, picture("fromfile.png").rgb);
}

TEST_F(TickreplayTest, framesEveryNTicksAndAFinalOne) {
    writeFile("ticks.csv", ticks(120));
    // 120 ticks with --every 50 give frames after ticks 50 and 100, plus a final frame at 120.
    // That makes three frames, numbered from 000001, and no fourth.
    const ToolRun result = run({"ticks.csv", "--frames", "frames", "--every", "50", "--size", "320x200"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    for (const char* name : {"frame-000001.png", "frame-000002.png", "frame-000003.png"}) {
        Image frame;
        EXPECT_TRUE(readPng(path("frames") / name, frame)) << name;
        EXPECT_EQ(frame.width, 320);
        EXPECT_EQ(frame.height, 200);
    }
    EXPECT_FALSE(fs::exists(path("frames") / "frame-000004.png"));
    // The last frame and the picture show the same end of the replay.
    Image last;
    ASSERT_TRUE(readPng(path("frames") / "frame-000003.png", last));
    // Without -o the still picture is still written as chart.png, at the same 320x200 size, and
    // must equal the last frame.
    EXPECT_EQ(last.rgb, picture("chart.png").rgb);
}

// Packs each RGB triple into one uint32 as 0xRRGGBB. The first byte is widened before its shift by
// 16.
std::vector<std::uint32_t> pixelsOf(const Image& image) {
    std::vector<std::uint32_t> pixels;
    for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
        pixels.push_back(static_cast<std::uint32_t>(image.rgb[i]) << 16 | image.rgb[i + 1] << 8 | image.rgb[i + 2]);
    }
    return pixels;
}

TEST_F(TickreplayTest, gifFramesMatchTheirPngsAndTheLastOneThePicture) {
    writeFile("ticks.csv", ticks(300));
    const ToolRun animated =
        run({"ticks.csv", "-o", "replay.gif", "--every", "50", "--frames", "frames", "--size", "320x200", "--fps=4"});
    ASSERT_EQ(animated.exitCode, 0) << animated.err;
    EXPECT_NE(animated.out.find("wrote replay.gif (320x200, 300 ticks, 6 frames, 6 frames in frames)"),
              std::string::npos)
        << animated.out;
    ASSERT_EQ(run({"ticks.csv", "-o", "still.png", "--size", "320x200"}).exitCode, 0);

    const DecodedGif gif = decodeGif(path("replay.gif").string());
    ASSERT_TRUE(gif.error.empty()) << gif.error;
    EXPECT_TRUE(gif.loops);
    EXPECT_EQ(gif.width, 320);
    EXPECT_EQ(gif.height, 200);
    ASSERT_EQ(gif.frames.size(), 6u);
    bool someFrameSmaller = false;
    for (std::size_t i = 0; i < gif.frames.size(); ++i) {
        SCOPED_TRACE(i);
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06zu.png", i + 1);
        Image frame;
        ASSERT_TRUE(readPng(path("frames") / name, frame));
        EXPECT_TRUE(gif.frames[i].picture == pixelsOf(frame));
        EXPECT_EQ(gif.frames[i].delayCentiseconds, i + 1 < gif.frames.size() ? 25 : 25 + 200);
        // At least one frame's own rectangle must be smaller than the canvas, while every frame's
        // picture still equals the full PNG.
        someFrameSmaller = someFrameSmaller || gif.frames[i].width * gif.frames[i].height < 320 * 200;
    }
    // Pixel for pixel the picture of the same replay.
    EXPECT_TRUE(gif.frames.back().picture == pixelsOf(picture("still.png")));
    EXPECT_TRUE(someFrameSmaller);
    EXPECT_FALSE(fs::exists(path("replay.gif.tmp")));
}

TEST_F(TickreplayTest, gifOfTheDefaultFramesEndsWithThePicture) {
    // One frame per candle and the last, partial one.
    writeFile("ticks.csv", ticks(150));
    // Without --every or --frames, 150 ticks give 3 GIF frames, and the last equals the still
    // picture.
    const ToolRun animated = run({"ticks.csv", "-o", "replay.gif"});
    ASSERT_EQ(animated.exitCode, 0) << animated.err;
    EXPECT_NE(animated.out.find("150 ticks, 3 frames"), std::string::npos) << animated.out;
    ASSERT_EQ(run({"ticks.csv", "-o", "still.png"}).exitCode, 0);
    const DecodedGif gif = decodeGif(path("replay.gif").string());
    ASSERT_EQ(gif.frames.size(), 3u);
    EXPECT_TRUE(gif.frames.back().picture == pixelsOf(picture("still.png")));
}

TEST_F(TickreplayTest, sizeSetsThePictureSize) {
    writeFile("ticks.csv", ticks(100));
    // The --size=WxH form with '=' is accepted as well as the separate argument.
    ASSERT_EQ(run({"ticks.csv", "--size=1024x300"}).exitCode, 0);
    const Image image = picture("chart.png");
    EXPECT_EQ(image.width, 1024);
    EXPECT_EQ(image.height, 300);
}

TEST_F(TickreplayTest, fileErrorsGiveOneLineAndNoPicture) {
    // Each file error must exit 1 with a single line on stderr. The cases are a missing input, an
    // output in a folder that does not exist, an output path that is a folder, and a folder given
    // as input.
    const ToolRun missing = run({"nope.csv"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot open 'nope.csv'"), std::string::npos) << missing.err;
    EXPECT_EQ(lineCount(missing.err), 1);

    writeFile("ticks.csv", ticks(10));
    const ToolRun noFolder = run({"ticks.csv", "-o", "no/such/folder/out.png"});
    EXPECT_EQ(noFolder.exitCode, 1);
    EXPECT_NE(noFolder.err.find("cannot write 'no/such/folder/out.png'"), std::string::npos) << noFolder.err;
    EXPECT_EQ(lineCount(noFolder.err), 1);

    fs::create_directory(path("adir"));
    fs::create_directory(path("adir.png"));
    const ToolRun intoFolder = run({"ticks.csv", "-o", "adir.png"});
    EXPECT_EQ(intoFolder.exitCode, 1);
    EXPECT_EQ(lineCount(intoFolder.err), 1);

    const ToolRun folderAsInput = run({"adir"});
    EXPECT_EQ(folderAsInput.exitCode, 1);
    EXPECT_EQ(lineCount(folderAsInput.err), 1);
    // None of these runs may leave a default chart.png behind.
    EXPECT_FALSE(fs::exists(path("chart.png")));
}

TEST_F(TickreplayTest, usageErrorExitsWithTwo) {
    // A malformed option value is a usage error, with exit code 2, and the message names the
    // option.
    const ToolRun result = run({"--ema-period=x"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("--ema-period"), std::string::npos);
}

}  // namespace
