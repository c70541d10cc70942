// tickreplay: plays a tick file through the chart library on the Linux
// stand-in, as a trading host would, and writes the chart window's picture as
// PNG or the replay as an animated GIF (and optionally a PNG frame every N ticks).
#include "chart_host.h"
#include "gif_animation.h"
#include "options.h"
#include "tick_csv.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <vector>

namespace {

const char* const programName = "tickreplay";
const char* const sampleFileName = "eurusd_ticks.csv";
// Up to this many skipped lines are reported one by one. Beyond that they only count towards the
// total reported at the end.
constexpr std::size_t maxSkippedShown = 5;

bool isReadableFile(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// readlink adds no terminating '\0', hence the read of one byte less than the buffer. On failure
// the result is empty, and findSample then tries "/" plus the sample's name.
std::string executableDir() {
    std::vector<char> buffer(4096);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) return {};
    const std::string path(buffer.data(), static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The sample beside the binary (an installed copy) wins over the source tree's.
std::string findSample() {
    const std::string besideBinary = executableDir() + "/" + sampleFileName;
    if (isReadableFile(besideBinary)) return besideBinary;
#ifdef TICKREPLAY_SAMPLE_PATH
    if (isReadableFile(TICKREPLAY_SAMPLE_PATH)) return TICKREPLAY_SAMPLE_PATH;
#endif
    return {};
}

// Only reports, on stderr with the program's name. Callers still return their own exit code.
void fail(const std::string& message) { std::cerr << programName << ": " << message << '\n'; }

// Reads errno, so it must come straight after the failing call, before anything else can change
// errno.
std::string systemError() { return std::strerror(errno); }

// A file written under a temporary name and renamed into place only when
// complete; removed if the run ends before that.
class PendingFile {
public:
    // The temporary file sits beside the target, its name with ".tmp" appended, so the final
    // rename stays within one directory.
    explicit PendingFile(std::string path) : path_(std::move(path)), temporary_(path_ + ".tmp") {}
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    // The temporary file is removed only while it exists and is not yet committed. After commit,
    // created_ is false and the placed file is kept.
    ~PendingFile() {
        if (created_) std::remove(temporary_.c_str());
    }

    // Creates the temporary file now, so that an unwritable place is found
    // before the replay rather than after it.
    bool reserve() {
        std::FILE* file = std::fopen(temporary_.c_str(), "wb");
        if (file == nullptr) return false;
        // Set before fclose, so a file that failed to close is still removed by the destructor.
        created_ = true;
        return std::fclose(file) == 0;
    }
    const std::string& temporaryPath() const { return temporary_; }
    // Puts the complete temporary file in its place.
    bool commit() {
        // rename replaces an existing target. Any old file at that path stays until the new one is
        // complete.
        if (std::rename(temporary_.c_str(), path_.c_str()) != 0) return false;
        created_ = false;
        return true;
    }

private:
    std::string path_;
    std::string temporary_;
    bool created_ = false;
};

// Used for each --frames picture: the PNG is written under the temporary name and only then moved
// into place.
bool writePicture(const std::string& path) {
    PendingFile file(path);
    return file.reserve() && saveChartPng(file.temporaryPath()) && file.commit();
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A progress bar on stderr, drawn only when stderr is a terminal.
class Progress {
public:
    // Disabled when stderr is not a terminal, so redirected output gets no carriage returns.
    explicit Progress(std::size_t totalBytes) : enabled_(isatty(STDERR_FILENO) == 1), totalBytes_(totalBytes) {}

    void update(std::size_t ticks, std::size_t bytes) {
        // Draws only every 4096 ticks, so the terminal is not written for each tick.
        if (!enabled_ || ticks % 4096 != 0) return;
        draw(ticks, bytes);
    }
    void finish() {
        // Overwrites the line with 60 spaces between carriage returns, so the next message starts
        // on a blank line.
        if (enabled_) std::cerr << '\r' << std::string(60, ' ') << '\r' << std::flush;
    }

private:
    void draw(std::size_t ticks, std::size_t bytes) {
        constexpr int barWidth = 30;
        std::cerr << '\r';
        if (totalBytes_ > 0) {
            // With no known size (standard input passes 0), only the tick count is shown. done is
            // capped at 1. Example: 3 of 4 MB gives 22 '#' and 75%.
            const double done = std::min(1.0, static_cast<double>(bytes) / static_cast<double>(totalBytes_));
            const int filled = static_cast<int>(done * barWidth);
            std::cerr << '[' << std::string(static_cast<std::size_t>(filled), '#')
                      << std::string(static_cast<std::size_t>(barWidth - filled), ' ') << "] "
                      << static_cast<int>(done * 100) << "% ";
        }
        std::cerr << ticks << " ticks" << std::flush;
    }

    bool enabled_;
    std::size_t totalBytes_;
};

std::string framePath(const std::string& dir, std::size_t index) {
    char name[32];
    // Frame 7 becomes "/frame-000007.png"; frame numbers past 999999 just get wider. 32 bytes hold
    // the longest size_t.
    std::snprintf(name, sizeof name, "/frame-%06zu.png", index);
    return dir + name;
}

// The output, the frame folder, the window and the GIF are all checked before the first tick is
// read. A setup problem fails before any replay work.
int replay(const Options& options, std::istream& input, const std::string& inputName, std::size_t inputBytes) {
    PendingFile output(options.output);
    // reserve writes to the path plus ".tmp", which works beside a directory. Without this check
    // the failure would only show at the final rename.
    if (isDirectory(options.output)) {
        fail("cannot write '" + options.output + "': it is a directory");
        return exitFailure;
    }
    if (!output.reserve()) {
        fail("cannot write '" + options.output + "': " + systemError());
        return exitFailure;
    }
    if (!options.framesDir.empty() && !isDirectory(options.framesDir) && mkdir(options.framesDir.c_str(), 0777) != 0) {
        fail("cannot create frame folder '" + options.framesDir + "': " + systemError());
        return exitFailure;
    }

    const std::string title = options.title.empty() ? "tickreplay - " + inputName : options.title;
    if (!openChart(title, options.params)) {
        fail("the chart window could not be opened");
        return exitFailure;
    }
    // The size is read back after resizing. The GIF and the final report use the size the window
    // actually has.
    if (options.sizeGiven) resizeChartClient(options.width, options.height);
    const ClientSize size = chartClientSize();
    const bool gif = options.outputKind == OutputKind::gif;
    // Built for PNG output too, but opened and fed only when gif is true. Its palette must hold
    // every colour the chart paints, or toIndices refuses the frame.
    GifAnimation animation(chartPalette());
    if (gif && !animation.open(output.temporaryPath(), size.width, size.height, options.framesPerSecond)) {
        fail(animation.error());
        return exitFailure;
    }

    TickReader reader(input, options.reading);
    Progress progress(inputBytes);
    ParsedLine parsed;
    std::size_t ticks = 0;
    std::size_t frames = 0;
    std::size_t skipped = 0;
    // A frame of the animation, of --frames, or both.
    auto writeFrame = [&]() {
        // Pumping first makes the picture include every tick sent so far. The frame counter grows
        // only for --frames.
        if (!pumpUntilPainted()) {
            fail("the chart window did not paint");
            return false;
        }
        if (gif && !animation.addFrame(chartPicture().pixels)) {
            fail("cannot write '" + options.output + "': " + animation.error());
            return false;
        }
        if (options.framesDir.empty()) return true;
        const std::string path = framePath(options.framesDir, ++frames);
        if (!writePicture(path)) {
            fail("cannot write '" + path + "'");
            return false;
        }
        return true;
    };

    while (reader.next(parsed)) {
        if (parsed.kind != LineKind::tick) {
            const std::string where = inputName + ":" + std::to_string(reader.lineNumber()) + ": ";
            // A file of unknown shape has no good lines to go on with.
            if (!options.skipBad || parsed.kind == LineKind::badShape) {
                progress.finish();
                fail(where + parsed.reason);
                return exitFailure;
            }
            // Every skipped line is counted. progress.finish clears the bar before each message,
            // so the message is not drawn over it.
            if (++skipped <= maxSkippedShown) {
                progress.finish();
                fail(where + parsed.reason + " (skipped)");
            }
            continue;
        }
        sendTick(parsed.tick);
        ++ticks;
        progress.update(ticks, reader.bytesRead());
        // Example: with --every=70, frames come after ticks 70, 140 and so on. Any frame error
        // ends the replay.
        if (options.frameEvery > 0 && ticks % static_cast<std::size_t>(options.frameEvery) == 0 && !writeFrame()) {
            progress.finish();
            return exitFailure;
        }
    }
    progress.finish();
    // Only bad() counts as a read error here. Reaching the end of input is the normal way out of
    // the loop.
    if (input.bad()) {
        fail("error reading '" + inputName + "'");
        return exitFailure;
    }
    if (skipped > 0) fail("skipped " + std::to_string(skipped) + " bad line" + (skipped == 1 ? "" : "s"));

    // The last frame shows the end of the replay unless a frame just did.
    const bool lastFrameDue = options.frameEvery > 0 && (ticks == 0 || ticks % static_cast<std::size_t>(options.frameEvery) != 0);
    if (lastFrameDue && !writeFrame()) return exitFailure;
    // The PNG output needs a final paint. For a GIF whose frame was just written, this paint
    // changes nothing.
    if (!pumpUntilPainted()) {
        fail("the chart window did not paint");
        return exitFailure;
    }
    // Both write the temporary file. Only after success is it renamed into place; otherwise the
    // PendingFile destructor removes it.
    const bool written = gif ? animation.finish() : saveChartPng(output.temporaryPath());
    if (!written || !output.commit()) {
        fail("cannot write '" + options.output + "'" + (gif ? ": " + animation.error() : std::string()));
        return exitFailure;
    }
    const bool filtered = options.reading.from || options.reading.to || !options.reading.symbol.empty();
    // Only a warning after the file is written; the exit status stays success.
    if (ticks == 0 && filtered) fail("no tick of the file is in the chosen time range or symbol");
    std::cout << "wrote " << options.output << " (" << size.width << "x" << size.height << ", " << ticks << " tick"
              << (ticks == 1 ? "" : "s");
    if (gif) std::cout << ", " << animation.framesWritten() << " frame" << (animation.framesWritten() == 1 ? "" : "s");
    if (frames > 0) std::cout << ", " << frames << " frame" << (frames == 1 ? "" : "s") << " in " << options.framesDir;
    std::cout << ")\n";
    return exitOk;
}

int run(int argc, char** argv) {
    Options options;
    int exitCode = exitOk;
    // False means help was shown (exitOk) or usage was wrong (exitUsage). parseOptions has set
    // exitCode either way.
    if (!parseOptions(argc, argv, options, exitCode, std::cout, std::cerr)) return exitCode;

    if (options.input.empty()) {
        options.input = findSample();
        if (options.input.empty()) {
            fail(std::string("no tick file given and the sample ") + sampleFileName + " was not found");
            return exitFailure;
        }
        // Applied only when no tick file was named, and only to settings the user did not give.
        applySampleDefaults(options);
        std::cerr << programName << ": replaying the sample " << options.input << '\n';
    }

    if (options.input == "-") {
        // Done before any read, letting std::cin buffer on its own rather than through C stdio.
        std::ios::sync_with_stdio(false);
        return replay(options, std::cin, "(standard input)", 0);
    }
    // Checked before opening, so the message names the reason instead of a later read error.
    if (isDirectory(options.input)) {
        fail("cannot read '" + options.input + "': it is a directory");
        return exitFailure;
    }
    std::ifstream file(options.input, std::ios::binary);
    if (!file) {
        fail("cannot open '" + options.input + "': " + systemError());
        return exitFailure;
    }
    struct stat info {};
    // The size is 0 when stat fails. The bar then drops its percentage but keeps the tick count.
    const std::size_t bytes = stat(options.input.c_str(), &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0;
    return replay(options, file, options.input, bytes);
}

}  // namespace

// Any exception from run ends here as one message and exitFailure. Out of memory gets its own
// plain wording.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        fail("out of memory");
    } catch (const std::exception& error) {
        fail(error.what());
    }
    return exitFailure;
}
