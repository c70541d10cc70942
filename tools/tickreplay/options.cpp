// Parsing of tickreplay's command line with getopt_long.
#include "options.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>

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

namespace {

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

void usageError(std::ostream& err, const std::string& message) {
    err << "tickreplay" << ": " << message << "\nTry 'tickreplay --help' for more information.\n";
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
    // For long options optopt holds the option's id, not a character.
    const std::string word = argv[optind - 1];
    if (word.rfind("--", 0) == 0 || optopt <= 0 || optopt > 127) return word;
    return std::string("-") + static_cast<char>(optopt);
}

}  // namespace

bool parseOptions(int argc, char** argv, Options& options, int& exitCode, std::ostream& out, std::ostream& err) {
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
    // 0 makes GNU getopt start afresh, so a second parse works too.
    optind = 0;
    exitCode = exitUsage;
    for (;;) {
        int index = -1;
        const int id = getopt_long(argc, argv, ":o:h", longOptions, &index);
        if (id == -1) break;
        long number = 0;
        auto intSetting = [&](int& field) {
            if (!parseInt(optarg, intMin, intMax, number)) {
                usageError(err, "invalid integer '" + std::string(optarg) + "' for --" + longOptions[index].name);
                return false;
            }
            field = static_cast<int>(number);
            return true;
        };
        switch (id) {
        case 'o': options.output = optarg; break;
        case 'h':
            printUsage(out);
            exitCode = exitOk;
            return false;
        case optMaxVisibleCandles:
            if (!intSetting(options.params.maxVisibleCandles)) return false;
            break;
        case optPriceStep:
            if (!parseDouble(optarg, options.params.priceStep)) {
                usageError(err, "invalid number '" + std::string(optarg) + "' for --price-step");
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
                usageError(err, "--ema-behind-candles takes 0 or 1, not '" + std::string(optarg) + "'");
                return false;
            }
            break;
        case optEmaShift:
            if (!intSetting(options.params.emaShift)) return false;
            break;
        case optTitle: options.title = optarg; break;
        case optSize:
            if (!parseSize(optarg, options.width, options.height)) {
                usageError(err, "invalid size '" + std::string(optarg) + "': expected WxH, each 1 to " +
                           std::to_string(maxPictureSide));
                return false;
            }
            options.sizeGiven = true;
            break;
        case optFrames: options.framesDir = optarg; break;
        case optEvery:
            if (!parseInt(optarg, 1, std::numeric_limits<long>::max(), options.frameEvery)) {
                usageError(err, "invalid tick count '" + std::string(optarg) + "' for --every");
                return false;
            }
            break;
        case optSkipBad: options.skipBad = true; break;
        case ':': usageError(err, "option " + refusedOption(argv) + " needs a value"); return false;
        default: usageError(err, "unknown option " + refusedOption(argv)); return false;
        }
    }
    if (optind < argc) options.input = argv[optind++];
    if (optind < argc) {
        usageError(err, "more than one tick file given ('" + std::string(argv[optind]) + "')");
        return false;
    }
    if (options.frameEvery != 0 && options.framesDir.empty()) {
        usageError(err, "--every needs --frames");
        return false;
    }
    if (!options.framesDir.empty() && options.frameEvery == 0) options.frameEvery = defaultFrameEvery;
    if (options.output.empty()) options.output = defaultOutput;
    return true;
}

void applySampleDefaults(Options& options) {
    if (!options.priceStepGiven) options.params.priceStep = 0.0001;
    if (!options.priceDigitsGiven) options.params.priceDigits = 5;
    if (!options.gridLabelEveryGiven) options.params.gridLabelEvery = 5;
}
