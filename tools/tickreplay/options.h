// The command line of tickreplay: its options, their defaults and the
// settings the shipped sample is replayed with.
#pragma once

#include "chart_host.h"

#include <iosfwd>
#include <string>

constexpr const char* defaultOutput = "chart.png";
constexpr long defaultFrameEvery = 70;  // one frame per candle
constexpr int maxPictureSide = 8192;
constexpr double defaultFramesPerSecond = 10.0;
// GIF delays are whole hundredths of a second, and viewers slow down delays
// below two of them.
constexpr double minFramesPerSecond = 0.1;
constexpr double maxFramesPerSecond = 50.0;

enum ExitCode { exitOk = 0, exitFailure = 1, exitUsage = 2 };

// The output's kind, from its extension.
enum class OutputKind { png, gif };

struct Options {
    std::string input;  // empty: the shipped sample
    std::string output;
    OutputKind outputKind = OutputKind::png;
    std::string title;
    ChartParams params;
    bool priceStepGiven = false;
    bool priceDigitsGiven = false;
    bool gridLabelEveryGiven = false;
    bool sizeGiven = false;
    int width = 0;
    int height = 0;
    std::string framesDir;
    long frameEvery = 0;  // 0: no frames (neither --frames nor a GIF)
    double framesPerSecond = defaultFramesPerSecond;
    bool framesPerSecondGiven = false;
    bool skipBad = false;
    ReadOptions reading;  // --columns, --time-offset, --from, --to, --symbol
};

// True to go on with the replay; false with `exitCode` set after --help
// (usage on `out`) or a usage error (message on `err`).
bool parseOptions(int argc, char** argv, Options& options, int& exitCode, std::ostream& out, std::ostream& err);

// With no tick file the sample is replayed: five-digit prices, a grid row per
// pip and a label every 5 pips, unless the command line chose otherwise.
void applySampleDefaults(Options& options);

void printUsage(std::ostream& out);
