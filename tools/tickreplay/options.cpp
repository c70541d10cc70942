// Parsing of tickreplay's command line with getopt_long.
#include "options.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>

// Writes to the stream it is given, which is standard output for --help.
void printUsage(std::ostream& out) {
    out << "Usage: tickreplay [TICKS.csv | -] [-o OUT.png | -o OUT.gif] [OPTION]...\n"
           "Replay a tick file through the tick chart and save the chart window as a PNG\n"
           "picture, or the whole replay as an animated GIF.\n"
           "\n"
           "The shape of TICKS.csv is found from its first lines: fields separated by\n"
           "commas, tabs or semicolons; a header naming the columns in any order (a time,\n"
           "or a date and a time; bid or bid price; ask or ask price; others are ignored)\n"
           "or one of the shapes without header below; UTF-8, or UTF-16 with its byte-order\n"
           "mark. A blank bid or ask repeats the last one. Dates are YYYY-MM-DD, YYYY.MM.DD,\n"
           "DD.MM.YYYY or YYYYMMDD; times HH:MM:SS[.fff], HHMMSS[.fff] or HHMMSSmmm; ISO 8601\n"
           "times with a zone and Unix times (seconds or milliseconds) are shown in UTC.\n"
           "'-' reads standard input. Without TICKS.csv the EURUSD sample shipped with the\n"
           "tool is replayed with five-digit settings.\n"
           "\n"
           "One line of each shape, after its header where it has one (tabs shown as \\t):\n"
           "  time,bid,ask             2026.03.10 08:00:00.726,1.08995,1.09005\n"
           "  (no header)              08:00:00.726,1.08995,1.09005\n"
           "  (no header)              2026.03.10,08:00:00.726,1.08995,1.09005\n"
           "  (no header)              EUR/USD,20260310 08:00:00.726,1.08995,1.09005\n"
           "  (no header)              20260310 080000726,1.08995,1.09005,0\n"
           "  (no header)              1773129600.726,1.08995,1.09005\n"
           "  Timestamp,Bid,Ask        1773129600726,1.08995,1.09005\n"
           "  timestamp,bid,ask        2026-03-10T10:00:00.726481+02:00,1.08995,1.09005\n"
           "  Gmt time,Bid,Ask         2026-03-10T08:00:00.726Z,1.08995,1.09005\n"
           "  Time (UTC),Ask,Bid,AskVolume,BidVolume\n"
           "                           10.03.2026 08:00:00.726,1.09005,1.08995,1.25,0.75\n"
           "  Date;Time;Bid;Ask        20260310;080000.726;1.08995;1.09005\n"
           "  <DATE>\\t<TIME>\\t<BID>\\t<ASK>\\t<LAST>\\t<VOLUME>\\t<FLAGS>\n"
           "                           2026.03.10\\t08:00:00.726\\t1.08995\\t1.09005\\t\\t\\t6\n"
           "\n"
           "  -o, --output=FILE           write the picture to FILE.png, or the replay as\n"
           "                              an animation to FILE.gif (default chart.png)\n"
           "      --columns=LIST          name each field: time, date, bid, ask, symbol,\n"
           "                              or - to skip it (e.g. --columns=-,time,bid,ask)\n"
           "      --time-offset=+-HH:MM   add this to every time, after zones are turned\n"
           "                              into UTC\n"
           "      --from=T, --to=T        replay only the ticks from T on, and before T:\n"
           "                              a time of day HH:MM[:SS[.fff]], or a date and\n"
           "                              time YYYY-MM-DD HH:MM[:SS[.fff]] (after the offset)\n"
           "      --symbol=NAME           only the rows of NAME, in a file with a symbol\n"
           "                              column (case and punctuation do not count)\n"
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
           "      --every=N               a frame every N ticks, for --frames and a GIF\n"
           "                              (default 70, one per candle)\n"
           "      --fps=F                 GIF frames a second, 0.1 to 50 (default 10)\n"
           "      --skip-bad              skip bad lines and report how many there were\n"
           "  -h, --help                  show this help and exit\n"
           "\n"
           "The eight chart settings are passed to the chart unchecked, as a host would.\n"
           "Exit status: 0 on success, 1 on bad input or a file error, 2 on bad usage.\n";
}

namespace {

// Accepts text only if strtol consumed something, reached the end of it, did not overflow (errno
// set), and the value lies in [low, high]. Examples: "12x" stops at 'x' and fails; "" consumes
// nothing and fails. strtol also allows leading spaces and a sign.
bool parseInt(const char* text, long low, long high, long& value) {
    errno = 0;
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && value >= low && value <= high;
}

// Works like parseInt for strtod, which also reads "inf" and "nan". isfinite refuses those, and
// the overflow check refuses a value too large for a double.
bool parseDouble(const char* text, double& value) {
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text, &end);
    return errno == 0 && end != text && *end == '\0' && std::isfinite(value);
}

// Splits at the first 'x' or 'X': "800x600" gives 800 and 600. "800x" fails because the height
// text is empty, and each side must lie from 1 to maxPictureSide.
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

// Each usage error ends with the hint to run --help. parseOptions has already set exitCode to
// exitUsage for these.
void usageError(std::ostream& err, const std::string& message) {
    err << "tickreplay" << ": " << message << "\nTry 'tickreplay --help' for more information.\n";
}

// Ids of long-only options start at 256, above any character. They cannot clash with 'o', 'h', or
// the ':' and '?' that getopt_long returns.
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
    optColumns,
    optTimeOffset,
    optFrom,
    optTo,
    optSymbol,
    optFps,
};

// Lowers only ASCII capitals in text, so suffix must already be lower case. "CHART.PNG" matches
// ".png".
bool endsWith(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char c = text[text.size() - suffix.size() + i];
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != suffix[i]) return false;
    }
    return true;
}

// The output's kind from its extension, either case; false for any other.
bool outputKindOf(const std::string& path, OutputKind& kind) {
    if (endsWith(path, ".png")) {
        kind = OutputKind::png;
        return true;
    }
    if (endsWith(path, ".gif")) {
        kind = OutputKind::gif;
        return true;
    }
    return false;
}

// The checks between options, once all are read.
bool checkTogether(Options& options, std::ostream& err) {
    // Sets outputKind from the extension, so everything after this, and replay, can rely on it.
    if (!outputKindOf(options.output, options.outputKind)) {
        usageError(err, "output '" + options.output + "' must end in .png (a picture) or .gif (an animation)");
        return false;
    }
    const bool gif = options.outputKind == OutputKind::gif;
    // frameEvery is 0 only when --every was not given, since --every accepts 1 and up.
    if (options.frameEvery != 0 && options.framesDir.empty() && !gif) {
        usageError(err, "--every needs --frames or a .gif output");
        return false;
    }
    if (options.framesPerSecondGiven && !gif) {
        usageError(err, "--fps needs a .gif output");
        return false;
    }
    // Dated bounds need from before to. Two times of day like --from=22:00 --to=02:00 cross
    // midnight and pass, but equal times are refused. A dated bound is never compared with a time
    // of day.
    const std::optional<TimeBound>& from = options.reading.from;
    const std::optional<TimeBound>& to = options.reading.to;
    // Two times of day with --from after --to cross midnight; otherwise the
    // range must hold something.
    if (from && to && from->dated == to->dated && (from->dated ? from->key >= to->key : from->key == to->key)) {
        usageError(err, "--from must come before --to");
        return false;
    }
    // The default is filled in only after the checks, so the --every check above sees only what
    // the user gave.
    if ((!options.framesDir.empty() || gif) && options.frameEvery == 0) options.frameEvery = defaultFrameEvery;
    return true;
}

// The name of the option getopt_long has just refused.
std::string refusedOption(char** argv) {
    // For long options optopt holds the option's id, not a character.
    const std::string word = argv[optind - 1];
    // A long option is named by its whole word, including any "=value". A short one is named from
    // optopt, since its argv word can hold several clustered letters.
    if (word.rfind("--", 0) == 0 || optopt <= 0 || optopt > 127) return word;
    return std::string("-") + static_cast<char>(optopt);
}

}  // namespace

bool parseOptions(int argc, char** argv, Options& options, int& exitCode, std::ostream& out, std::ostream& err) {
    // Each entry has a null flag, so getopt_long returns the entry's value as the id. The all-zero
    // entry ends the table.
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
        {"columns", required_argument, nullptr, optColumns},
        {"time-offset", required_argument, nullptr, optTimeOffset},
        {"from", required_argument, nullptr, optFrom},
        {"to", required_argument, nullptr, optTo},
        {"symbol", required_argument, nullptr, optSymbol},
        {"fps", required_argument, nullptr, optFps},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    // Integer settings go through int's limits, so on a platform with a wider long a value like
    // "3000000000" is refused instead of cut short.
    const long intMin = std::numeric_limits<int>::min();
    const long intMax = std::numeric_limits<int>::max();
    // Our own messages name the option; getopt's own would repeat them.
    opterr = 0;
    // 0 makes GNU getopt start afresh, so a second parse works too.
    optind = 0;
    // Every false return below is a usage error, except --help, which sets exitOk before
    // returning.
    exitCode = exitUsage;
    for (;;) {
        int index = -1;
        // The leading ':' makes a missing value come back as ':' rather than '?'. That is how the
        // switch tells "needs a value" from "unknown option". -o takes a value; -h does not.
        const int id = getopt_long(argc, argv, ":o:h", longOptions, &index);
        if (id == -1) break;
        long number = 0;
        // Reads index, which getopt_long sets only for long options. Every setting using it has no
        // short form, so index points at its entry in longOptions.
        auto intSetting = [&](int& field) {
            if (!parseInt(optarg, intMin, intMax, number)) {
                usageError(err, "invalid integer '" + std::string(optarg) + "' for --" + longOptions[index].name);
                return false;
            }
            field = static_cast<int>(number);
            return true;
        };
        switch (id) {
        // Later occurrences overwrite earlier ones, here and for every other setting.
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
            // The Given flags mark values set by the user, so applySampleDefaults leaves them
            // alone.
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
            // With an optional argument, only "--ema-behind-candles=1" supplies optarg.
            // "--ema-behind-candles 1" leaves optarg null, and the 1 becomes the tick file
            // operand.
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
            // Accepts 1 up to the largest long. 0 stays free to mean "not given" for
            // checkTogether.
            if (!parseInt(optarg, 1, std::numeric_limits<long>::max(), options.frameEvery)) {
                usageError(err, "invalid tick count '" + std::string(optarg) + "' for --every");
                return false;
            }
            break;
        case optSkipBad: options.skipBad = true; break;
        case optColumns: {
            std::string reason;
            if (!parseColumnList(optarg, options.reading.columns, reason)) {
                usageError(err, "invalid --columns '" + std::string(optarg) + "': " + reason);
                return false;
            }
            break;
        }
        case optTimeOffset:
            if (!parseUtcOffset(optarg, options.reading.timeOffsetMinutes)) {
                usageError(err, "invalid offset '" + std::string(optarg) + "' for --time-offset: expected +HH:MM or -HH:MM");
                return false;
            }
            break;
        case optFrom:
        case optTo: {
            TimeBound bound;
            if (!parseTimeBound(optarg, bound)) {
                usageError(err, "invalid time '" + std::string(optarg) + "' for --" + longOptions[index].name +
                                    ": expected HH:MM[:SS[.fff]], optionally after a date YYYY-MM-DD");
                return false;
            }
            (id == optFrom ? options.reading.from : options.reading.to) = bound;
            break;
        }
        case optSymbol:
            options.reading.symbol = optarg;
            // Refuses a name made only of spaces and tabs, including an empty "--symbol=".
            if (options.reading.symbol.find_first_not_of(" \t") == std::string::npos) {
                usageError(err, "--symbol needs a name");
                return false;
            }
            break;
        case optFps:
            // The range is checked after parsing; NaN and infinity are already refused by
            // parseDouble.
            if (!parseDouble(optarg, options.framesPerSecond) || options.framesPerSecond < minFramesPerSecond ||
                options.framesPerSecond > maxFramesPerSecond) {
                usageError(err, "invalid rate '" + std::string(optarg) + "' for --fps: expected 0.1 to 50 frames a second");
                return false;
            }
            options.framesPerSecondGiven = true;
            break;
        // Reached only because of the leading ':' in the short option string.
        case ':': usageError(err, "option " + refusedOption(argv) + " needs a value"); return false;
        default: usageError(err, "unknown option " + refusedOption(argv)); return false;
        }
    }
    // GNU getopt moves operands after the options, so they start at optind. The first becomes the
    // input, where "-" later means standard input, and a second is refused.
    if (optind < argc) options.input = argv[optind++];
    if (optind < argc) {
        usageError(err, "more than one tick file given ('" + std::string(argv[optind]) + "')");
        return false;
    }
    // Also replaces an empty "-o ''", so output is never empty when checkTogether looks at its
    // extension.
    if (options.output.empty()) options.output = defaultOutput;
    return checkTogether(options, err);
}

// Changes only the three grid and price settings, and only those the user did not give.
void applySampleDefaults(Options& options) {
    if (!options.priceStepGiven) options.params.priceStep = 0.0001;
    if (!options.priceDigitsGiven) options.params.priceDigits = 5;
    if (!options.gridLabelEveryGiven) options.params.gridLabelEvery = 5;
}
