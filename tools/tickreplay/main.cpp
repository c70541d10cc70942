// tickreplay: plays a tick file through the chart library on the Linux
// stand-in, as a trading host would, and writes the chart window's picture
// (and optionally a frame every N ticks) as PNG.
#include "chart_host.h"
#include "tick_csv.h"

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace {

const char* const programName = "tickreplay";
const char* const sampleFileName = "eurusd_ticks.csv";
const char* const defaultOutput = "chart.png";
constexpr long defaultFrameEvery = 70;  // one frame per candle
constexpr int maxPictureSide = 8192;
constexpr std::size_t maxSkippedShown = 5;

enum ExitCode { exitOk = 0, exitFailure = 1, exitUsage = 2 };

struct Options {
    std::string input;  // empty: the shipped sample
    std::string output;
    std::string title;
    ChartParams params;
    bool priceStepGiven = false;
    bool priceDigitsGiven = false;
    bool gridLabelEveryGiven = false;
    bool sizeGiven = false;
    int width = 0;
    int height = 0;
    std::string framesDir;
    long frameEvery = 0;
    bool skipBad = false;
};

void printUsage(std::ostream& out) {
    out << "Usage: tickreplay [TICKS.csv | -] [-o OUT.png] [OPTION]...\n"
           "Replay a tick file through the tick chart and save the chart window as PNG.\n"
           "\n"
           "TICKS.csv holds one tick a line: time,bid,ask. The time is HH:MM:SS[.mmm],\n"
           "optionally after a date YYYY-MM-DD or YYYY.MM.DD and a blank. An optional\n"
           "header line may come first. '-' reads standard input. Without TICKS.csv the\n"
           "EURUSD sample shipped with the tool is replayed with five-digit settings.\n"
           "\n"
           "  -o, --output=FILE           write the picture to FILE (default chart.png)\n"
           "      --max-visible-candles=N newest candles shown (default 120)\n"
           "      --price-step=X          price distance between grid rows (default 0.001)\n"
           "      --grid-label-every=N    label every Nth grid row (default 20)\n"
           "      --price-digits=N        digits after the point in prices (default 3)\n"
           "      --ema-period=N          EMA period in candles (default 20)\n"
           "      --ema-pen-width=N       EMA pen width (default 2)\n"
           "      --ema-behind-candles[=0|1]  draw the EMA behind the candles (default 0;\n"
           "                              the bare flag means 1)\n"
           "      --ema-shift=N           EMA shift in candle slots (default 1)\n"
           "      --title=TEXT            window caption\n"
           "      --size=WxH              resize the window so its picture is W by H pixels\n"
           "                              (default: the chart's own 640x480 window)\n"
           "      --frames=DIR            also write DIR/frame-000001.png ... during the replay\n"
           "      --every=N               a frame every N ticks (default 70, one per candle)\n"
           "      --skip-bad              skip bad lines and report how many there were\n"
           "  -h, --help                  show this help and exit\n"
           "\n"
           "The eight chart settings are passed to the chart unchecked, as a host would.\n"
           "Exit status: 0 on success, 1 on bad input or a file error, 2 on bad usage.\n";
}

bool parseInt(const char* text, long low, long high, long& value) {
    errno = 0;
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && value >= low && value <= high;
}

bool parseDouble(const char* text, double& value) {
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text, &end);
    return errno == 0 && end != text && *end == '\0' && std::isfinite(value);
}

bool parseSize(const char* text, int& width, int& height) {
    const std::string size = text;
    const std::size_t x = size.find_first_of("xX");
    if (x == std::string::npos) return false;
    long w = 0;
    long h = 0;
    if (!parseInt(size.substr(0, x).c_str(), 1, maxPictureSide, w) ||
        !parseInt(size.substr(x + 1).c_str(), 1, maxPictureSide, h)) {
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

void usageError(const std::string& message) {
    std::cerr << programName << ": " << message << "\nTry 'tickreplay --help' for more information.\n";
}

enum OptionId {
    optMaxVisibleCandles = 256,
    optPriceStep,
    optGridLabelEvery,
    optPriceDigits,
    optEmaPeriod,
    optEmaPenWidth,
    optEmaBehindCandles,
    optEmaShift,
    optTitle,
    optSize,
    optFrames,
    optEvery,
    optSkipBad,
};

// The name of the option getopt_long has just refused.
std::string refusedOption(char** argv) {
    if (optopt != 0) return std::string("-") + static_cast<char>(optopt);
    return argv[optind - 1];
}

// True to go on with the replay; false with `exitCode` set after --help or a
// usage error.
bool parseOptions(int argc, char** argv, Options& options, int& exitCode) {
    static const option longOptions[] = {
        {"output", required_argument, nullptr, 'o'},
        {"max-visible-candles", required_argument, nullptr, optMaxVisibleCandles},
        {"price-step", required_argument, nullptr, optPriceStep},
        {"grid-label-every", required_argument, nullptr, optGridLabelEvery},
        {"price-digits", required_argument, nullptr, optPriceDigits},
        {"ema-period", required_argument, nullptr, optEmaPeriod},
        {"ema-pen-width", required_argument, nullptr, optEmaPenWidth},
        {"ema-behind-candles", optional_argument, nullptr, optEmaBehindCandles},
        {"ema-shift", required_argument, nullptr, optEmaShift},
        {"title", required_argument, nullptr, optTitle},
        {"size", required_argument, nullptr, optSize},
        {"frames", required_argument, nullptr, optFrames},
        {"every", required_argument, nullptr, optEvery},
        {"skip-bad", no_argument, nullptr, optSkipBad},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    const long intMin = std::numeric_limits<int>::min();
    const long intMax = std::numeric_limits<int>::max();
    // Our own messages name the option; getopt's own would repeat them.
    opterr = 0;
    exitCode = exitUsage;
    for (;;) {
        int index = -1;
        const int id = getopt_long(argc, argv, ":o:h", longOptions, &index);
        if (id == -1) break;
        long number = 0;
        auto intSetting = [&](int& field) {
            if (!parseInt(optarg, intMin, intMax, number)) {
                usageError("invalid integer '" + std::string(optarg) + "' for --" + longOptions[index].name);
                return false;
            }
            field = static_cast<int>(number);
            return true;
        };
        switch (id) {
        case 'o': options.output = optarg; break;
        case 'h':
            printUsage(std::cout);
            exitCode = exitOk;
            return false;
        case optMaxVisibleCandles:
            if (!intSetting(options.params.maxVisibleCandles)) return false;
            break;
        case optPriceStep:
            if (!parseDouble(optarg, options.params.priceStep)) {
                usageError("invalid number '" + std::string(optarg) + "' for --price-step");
                return false;
            }
            options.priceStepGiven = true;
            break;
        case optGridLabelEvery:
            if (!intSetting(options.params.gridLabelEvery)) return false;
            options.gridLabelEveryGiven = true;
            break;
        case optPriceDigits:
            if (!intSetting(options.params.priceDigits)) return false;
            options.priceDigitsGiven = true;
            break;
        case optEmaPeriod:
            if (!intSetting(options.params.emaPeriod)) return false;
            break;
        case optEmaPenWidth:
            if (!intSetting(options.params.emaPenWidth)) return false;
            break;
        case optEmaBehindCandles:
            if (optarg == nullptr || std::strcmp(optarg, "1") == 0) {
                options.params.emaBehindCandles = true;
            } else if (std::strcmp(optarg, "0") == 0) {
                options.params.emaBehindCandles = false;
            } else {
                usageError("--ema-behind-candles takes 0 or 1, not '" + std::string(optarg) + "'");
                return false;
            }
            break;
        case optEmaShift:
            if (!intSetting(options.params.emaShift)) return false;
            break;
        case optTitle: options.title = optarg; break;
        case optSize:
            if (!parseSize(optarg, options.width, options.height)) {
                usageError("invalid size '" + std::string(optarg) + "': expected WxH, each 1 to " +
                           std::to_string(maxPictureSide));
                return false;
            }
            options.sizeGiven = true;
            break;
        case optFrames: options.framesDir = optarg; break;
        case optEvery:
            if (!parseInt(optarg, 1, std::numeric_limits<long>::max(), options.frameEvery)) {
                usageError("invalid tick count '" + std::string(optarg) + "' for --every");
                return false;
            }
            break;
        case optSkipBad: options.skipBad = true; break;
        case ':': usageError("option " + refusedOption(argv) + " needs a value"); return false;
        default: usageError("unknown option " + refusedOption(argv)); return false;
        }
    }
    if (optind < argc) options.input = argv[optind++];
    if (optind < argc) {
        usageError("more than one tick file given ('" + std::string(argv[optind]) + "')");
        return false;
    }
    if (options.frameEvery != 0 && options.framesDir.empty()) {
        usageError("--every needs --frames");
        return false;
    }
    if (!options.framesDir.empty() && options.frameEvery == 0) options.frameEvery = defaultFrameEvery;
    if (options.output.empty()) options.output = defaultOutput;
    return true;
}

bool isReadableFile(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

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

void fail(const std::string& message) { std::cerr << programName << ": " << message << '\n'; }

std::string systemError() { return std::strerror(errno); }

// A file written under a temporary name and renamed into place only when
// complete; removed if the run ends before that.
class PendingFile {
public:
    explicit PendingFile(std::string path) : path_(std::move(path)), temporary_(path_ + ".tmp") {}
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile() {
        if (created_) std::remove(temporary_.c_str());
    }

    // Creates the temporary file now, so that an unwritable place is found
    // before the replay rather than after it.
    bool reserve() {
        std::FILE* file = std::fopen(temporary_.c_str(), "wb");
        if (file == nullptr) return false;
        created_ = true;
        return std::fclose(file) == 0;
    }
    bool commit() {
        if (!saveChartPng(temporary_)) return false;
        if (std::rename(temporary_.c_str(), path_.c_str()) != 0) return false;
        created_ = false;
        return true;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string temporary_;
    bool created_ = false;
};

bool writePicture(const std::string& path) {
    PendingFile file(path);
    return file.reserve() && file.commit();
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A progress bar on stderr, drawn only when stderr is a terminal.
class Progress {
public:
    explicit Progress(std::size_t totalBytes) : enabled_(isatty(STDERR_FILENO) == 1), totalBytes_(totalBytes) {}

    void update(std::size_t ticks, std::size_t bytes) {
        if (!enabled_ || ticks % 4096 != 0) return;
        draw(ticks, bytes);
    }
    void finish() {
        if (enabled_) std::cerr << '\r' << std::string(60, ' ') << '\r' << std::flush;
    }

private:
    void draw(std::size_t ticks, std::size_t bytes) {
        constexpr int barWidth = 30;
        std::cerr << '\r';
        if (totalBytes_ > 0) {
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
    std::snprintf(name, sizeof name, "/frame-%06zu.png", index);
    return dir + name;
}

int replay(const Options& options, std::istream& input, const std::string& inputName, std::size_t inputBytes) {
    PendingFile output(options.output);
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
    if (options.sizeGiven) resizeChartClient(options.width, options.height);

    TickReader reader(input);
    Progress progress(inputBytes);
    ParsedLine parsed;
    std::size_t ticks = 0;
    std::size_t frames = 0;
    std::size_t skipped = 0;
    auto writeFrame = [&]() {
        if (!pumpUntilPainted()) {
            fail("the chart window did not paint");
            return false;
        }
        const std::string path = framePath(options.framesDir, ++frames);
        if (!writePicture(path)) {
            fail("cannot write '" + path + "'");
            return false;
        }
        return true;
    };

    while (reader.next(parsed)) {
        if (parsed.kind == LineKind::Bad) {
            const std::string where = inputName + ":" + std::to_string(reader.lineNumber()) + ": ";
            if (!options.skipBad) {
                progress.finish();
                fail(where + parsed.reason);
                return exitFailure;
            }
            if (++skipped <= maxSkippedShown) {
                progress.finish();
                fail(where + parsed.reason + " (skipped)");
            }
            continue;
        }
        sendTick(parsed.tick);
        ++ticks;
        progress.update(ticks, reader.bytesRead());
        if (options.frameEvery > 0 && ticks % static_cast<std::size_t>(options.frameEvery) == 0 && !writeFrame()) {
            progress.finish();
            return exitFailure;
        }
    }
    progress.finish();
    if (input.bad()) {
        fail("error reading '" + inputName + "'");
        return exitFailure;
    }
    if (skipped > 0) fail("skipped " + std::to_string(skipped) + " bad line" + (skipped == 1 ? "" : "s"));

    // The last frame shows the end of the replay unless a frame just did.
    const bool lastFrameDue = options.frameEvery > 0 && (ticks == 0 || ticks % static_cast<std::size_t>(options.frameEvery) != 0);
    if (lastFrameDue && !writeFrame()) return exitFailure;
    if (!pumpUntilPainted()) {
        fail("the chart window did not paint");
        return exitFailure;
    }
    if (!output.commit()) {
        fail("cannot write '" + options.output + "'");
        return exitFailure;
    }
    const ClientSize size = chartClientSize();
    std::cout << "wrote " << options.output << " (" << size.width << "x" << size.height << ", " << ticks << " tick"
              << (ticks == 1 ? "" : "s");
    if (frames > 0) std::cout << ", " << frames << " frame" << (frames == 1 ? "" : "s") << " in " << options.framesDir;
    std::cout << ")\n";
    return exitOk;
}

int run(int argc, char** argv) {
    Options options;
    int exitCode = exitOk;
    if (!parseOptions(argc, argv, options, exitCode)) return exitCode;

    if (options.input.empty()) {
        options.input = findSample();
        if (options.input.empty()) {
            fail(std::string("no tick file given and the sample ") + sampleFileName + " was not found");
            return exitFailure;
        }
        // The sample is a five-digit quote: pips on the grid, a label every 5 pips.
        if (!options.priceStepGiven) options.params.priceStep = 0.0001;
        if (!options.priceDigitsGiven) options.params.priceDigits = 5;
        if (!options.gridLabelEveryGiven) options.params.gridLabelEvery = 5;
        std::cerr << programName << ": replaying the sample " << options.input << '\n';
    }

    if (options.input == "-") {
        std::ios::sync_with_stdio(false);
        return replay(options, std::cin, "(standard input)", 0);
    }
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
    const std::size_t bytes = stat(options.input.c_str(), &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0;
    return replay(options, file, options.input, bytes);
}

}  // namespace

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
