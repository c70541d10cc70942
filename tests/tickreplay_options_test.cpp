// tickreplay's command line: each option reaches its own field, values are
// checked, and usage errors name what was wrong.
#include "options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Everything one parseOptions call produces: whether the run goes on, the exit code, the options,
// and both output streams.
struct ParseResult {
    bool proceed = false;
    int exitCode = -1;
    Options options;
    std::string out;
    std::string err;
};

// The arguments are taken by value, so their strings can be handed out as the mutable char* that
// argv needs. They stay alive until parseOptions returns.
ParseResult parse(std::vector<std::string> args) {
    // Prepends a program name as argv[0] and ends argv with nullptr, the way main receives them.
    args.insert(args.begin(), "tickreplay");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ParseResult result;
    std::ostringstream out;
    std::ostringstream err;
    result.proceed =
        parseOptions(static_cast<int>(args.size()), argv.data(), result.options, result.exitCode, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

TEST(TickreplayOptions, defaultsAreTheChartsLoadValues) {
    // With no arguments the run still proceeds. The input stays empty, the output is chart.png,
    // and frameEvery 0 means no frames are written.
    const ParseResult result = parse({});
    ASSERT_TRUE(result.proceed);
    const ChartParams& params = result.options.params;
    EXPECT_EQ(params.maxVisibleCandles, 120);
    EXPECT_DOUBLE_EQ(params.priceStep, 0.001);
    EXPECT_EQ(params.gridLabelEvery, 20);
    EXPECT_EQ(params.priceDigits, 3);
    EXPECT_EQ(params.emaPeriod, 20);
    EXPECT_EQ(params.emaPenWidth, 2);
    EXPECT_FALSE(params.emaBehindCandles);
    EXPECT_EQ(params.emaShift, 1);
    EXPECT_TRUE(result.options.input.empty());
    EXPECT_EQ(result.options.output, "chart.png");
    EXPECT_EQ(result.options.frameEvery, 0);
}

TEST(TickreplayOptions, everySettingReachesItsOwnField) {
    // Mixes "--name=value", "--name value" and short "-o value". The one bare word becomes the
    // tick file.
    const ParseResult result =
        parse({"ticks.csv", "--max-visible-candles=7", "--price-step", "0.25", "--grid-label-every=3",
               "--price-digits=4", "--ema-period", "9", "--ema-pen-width=5", "--ema-behind-candles", "--ema-shift=-2",
               "-o", "out.png", "--title=T", "--size=800x600"});
    ASSERT_TRUE(result.proceed) << result.err;
    const Options& options = result.options;
    EXPECT_EQ(options.params.maxVisibleCandles, 7);
    EXPECT_DOUBLE_EQ(options.params.priceStep, 0.25);
    EXPECT_EQ(options.params.gridLabelEvery, 3);
    EXPECT_EQ(options.params.priceDigits, 4);
    EXPECT_EQ(options.params.emaPeriod, 9);
    EXPECT_EQ(options.params.emaPenWidth, 5);
    EXPECT_TRUE(options.params.emaBehindCandles);
    EXPECT_EQ(options.params.emaShift, -2);
    EXPECT_EQ(options.input, "ticks.csv");
    EXPECT_EQ(options.output, "out.png");
    EXPECT_EQ(options.title, "T");
    EXPECT_TRUE(options.sizeGiven);
    EXPECT_EQ(options.width, 800);
    EXPECT_EQ(options.height, 600);
}

TEST(TickreplayOptions, emaBehindCandlesTakesAnOptionalZeroOrOne) {
    // "--ema-behind-candles" takes a value only through "=". A bare flag does not swallow the next
    // word as its value.
    EXPECT_FALSE(parse({"--ema-behind-candles=0"}).options.params.emaBehindCandles);
    EXPECT_TRUE(parse({"--ema-behind-candles=1"}).options.params.emaBehindCandles);
    // A bare flag means true and leaves the next word as the tick file.
    const ParseResult bare = parse({"--ema-behind-candles", "ticks.csv"});
    EXPECT_TRUE(bare.options.params.emaBehindCandles);
    EXPECT_EQ(bare.options.input, "ticks.csv");
}

TEST(TickreplayOptions, standardInputAndFrames) {
    // "-" is kept as the input name for standard input. --frames with no --every uses
    // defaultFrameEvery.
    const ParseResult stdinRun = parse({"-", "--frames", "dir"});
    ASSERT_TRUE(stdinRun.proceed);
    EXPECT_EQ(stdinRun.options.input, "-");
    EXPECT_EQ(stdinRun.options.framesDir, "dir");
    EXPECT_EQ(stdinRun.options.frameEvery, defaultFrameEvery);
    EXPECT_EQ(parse({"--frames=dir", "--every=5"}).options.frameEvery, 5);
    EXPECT_TRUE(parse({"--skip-bad"}).options.skipBad);
}

TEST(TickreplayOptions, readingOptionsReachTheReader) {
    // In --columns, "-" becomes Column::skip. The offset -05:30 is -330 minutes. --from=08:00 is
    // undated, with key 8·3600·1000 = 28,800,000. --to with a date is dated.
    const ParseResult result = parse({"--columns=-,time,bid,ask", "--time-offset=-05:30", "--from=08:00",
                                      "--to=2026-03-10 17:00", "--symbol=EUR/USD"});
    ASSERT_TRUE(result.proceed) << result.err;
    const ReadOptions& reading = result.options.reading;
    EXPECT_EQ(reading.columns, (std::vector<Column>{Column::skip, Column::time, Column::bid, Column::ask}));
    EXPECT_EQ(reading.timeOffsetMinutes, -330);
    ASSERT_TRUE(reading.from.has_value());
    EXPECT_FALSE(reading.from->dated);
    EXPECT_EQ(reading.from->key, 8 * 3600 * 1000LL);
    ASSERT_TRUE(reading.to.has_value());
    EXPECT_TRUE(reading.to->dated);
    EXPECT_EQ(reading.symbol, "EUR/USD");
    // Two times of day with --from after --to cross midnight.
    EXPECT_TRUE(parse({"--from=22:00", "--to=06:00"}).proceed);
}

// The extension is matched regardless of case. A .gif output gets the default frame count and rate
// without --frames, and a .png keeps frameEvery 0.
TEST(TickreplayOptions, outputKindFromItsExtensionAndGifFrames) {
    const ParseResult gif = parse({"-o", "replay.gif"});
    ASSERT_TRUE(gif.proceed) << gif.err;
    EXPECT_EQ(gif.options.outputKind, OutputKind::gif);
    EXPECT_EQ(gif.options.frameEvery, defaultFrameEvery);
    EXPECT_DOUBLE_EQ(gif.options.framesPerSecond, defaultFramesPerSecond);

    const ParseResult chosen = parse({"--output=REPLAY.GIF", "--every=5", "--fps=2.5"});
    ASSERT_TRUE(chosen.proceed) << chosen.err;
    EXPECT_EQ(chosen.options.outputKind, OutputKind::gif);
    EXPECT_EQ(chosen.options.frameEvery, 5);
    EXPECT_DOUBLE_EQ(chosen.options.framesPerSecond, 2.5);

    const ParseResult png = parse({"-o", "chart.Png"});
    ASSERT_TRUE(png.proceed) << png.err;
    EXPECT_EQ(png.options.outputKind, OutputKind::png);
    EXPECT_EQ(png.options.frameEvery, 0);
}

// A bad command line and a fragment the error text must contain.
struct UsageError {
    std::vector<std::string> args;
    const char* messagePart;
};

TEST(TickreplayOptions, usageErrorsExitWithTwoAndSayWhy) {
    // Options are spelled with dashes, so "--emaPenWidth" is unknown. --every needs --frames, and
    // --fps needs a .gif output and a rate from 0.1 to 50. A --from equal to --to is refused,
    // while 22:00 to 06:00 crosses midnight and is allowed. A --symbol of only spaces has no name.
    const UsageError errors[] = {
        {{"--ema-period=abc"}, "invalid integer 'abc' for --ema-period"},
        {{"--max-visible-candles=99999999999"}, "for --max-visible-candles"},
        {{"--emaPenWidth=2"}, "unknown option --emaPenWidth=2"},
        {{"-x"}, "unknown option -x"},
        {{"-o"}, "option -o needs a value"},
        {{"--title"}, "option --title needs a value"},
        {{"--price-step=abc"}, "invalid number 'abc' for --price-step"},
        {{"--price-step=nan"}, "for --price-step"},
        {{"--ema-behind-candles=yes"}, "takes 0 or 1"},
        {{"--size=800"}, "invalid size '800'"},
        {{"--size=0x600"}, "invalid size"},
        {{"--size=800x"}, "invalid size"},
        {{"--size=99999x600"}, "invalid size"},
        {{"--every=5"}, "--every needs --frames"},
        {{"--frames=d", "--every=0"}, "invalid tick count '0'"},
        {{"a.csv", "b.csv"}, "more than one tick file"},
        {{"-o", "chart.jpg"}, "output 'chart.jpg' must end in .png (a picture) or .gif (an animation)"},
        {{"-o", "chart"}, "must end in .png (a picture) or .gif"},
        {{"--fps=5"}, "--fps needs a .gif output"},
        {{"-o", "a.gif", "--fps=0"}, "invalid rate '0' for --fps: expected 0.1 to 50"},
        {{"-o", "a.gif", "--fps=51"}, "invalid rate '51' for --fps"},
        {{"-o", "a.gif", "--fps=x"}, "invalid rate 'x' for --fps"},
        {{"--columns=time,bid"}, "invalid --columns 'time,bid': the columns need a time, a bid and an ask"},
        {{"--columns=time,bid,ask,vol"}, "unknown column 'vol'"},
        {{"--time-offset=2h"}, "invalid offset '2h' for --time-offset"},
        {{"--from=8am"}, "invalid time '8am' for --from"},
        {{"--to=25:00"}, "invalid time '25:00' for --to"},
        {{"--from=2026-03-10 09:00", "--to=2026-03-10 08:00"}, "--from must come before --to"},
        {{"--from=09:00", "--to=09:00"}, "--from must come before --to"},
        {{"--symbol= "}, "--symbol needs a name"},
    };
    for (const UsageError& error : errors) {
        SCOPED_TRACE(error.args.front());
        const ParseResult result = parse(error.args);
        // Every usage error stops the run with exitUsage, names the problem on err and points to
        // --help.
        EXPECT_FALSE(result.proceed);
        EXPECT_EQ(result.exitCode, exitUsage);
        EXPECT_NE(result.err.find(error.messagePart), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("--help"), std::string::npos);
    }
}

TEST(TickreplayOptions, helpStopsWithSuccess) {
    // Help also stops the run, but with exitOk, printing usage on out and nothing on err.
    const ParseResult result = parse({"--help"});
    EXPECT_FALSE(result.proceed);
    EXPECT_EQ(result.exitCode, exitOk);
    EXPECT_NE(result.out.find("Usage: tickreplay"), std::string::npos);
    EXPECT_TRUE(result.err.empty());
}

// The example lines of --help: each shape's line, after its header, reads as
// the same tick.
TEST(TickreplayOptions, helpShowsALineOfEachShapeThatReads) {
    // Reads the example block of the help text, from its heading line down to the first empty
    // line.
    const std::string help = parse({"--help"}).out;
    std::istringstream lines(help.substr(help.find("One line of each shape")));
    std::string line;
    // Skips the heading line itself.
    std::getline(lines, line);
    std::vector<std::pair<std::string, std::string>> examples;  // header, line
    std::string header;
    while (std::getline(lines, line) && !line.empty()) {
        // The help text shows tabs as the two characters backslash and t. Each is replaced by a
        // real tab, so the example reads as a tab-separated line.
        for (std::size_t tab; (tab = line.find("\\t")) != std::string::npos;) line.replace(tab, 2, "\t");
        // A line of 27 columns or more holds the example alone, after the header on the line before.
        const std::size_t gap = line.find("  ", 2);
        // A line starting at column 27 or later is an example whose header was the previous line.
        if (line.find_first_not_of(' ') >= 27) {
            examples.push_back({header, line.substr(27)});
        } else if (gap == std::string::npos) {
            header = line.substr(2);
        } else {
            header = line.substr(2, gap - 2);
            // "(no header)" means the example is read as a file with no header line.
            examples.push_back({header == "(no header)" ? "" : header, line.substr(line.find_first_not_of(' ', gap))});
        }
    }
    // The help text must show exactly 12 example lines.
    ASSERT_EQ(examples.size(), 12u);
    for (const auto& [exampleHeader, exampleLine] : examples) {
        SCOPED_TRACE(exampleHeader + " / " + exampleLine);
        // The header and the example form a two-line file; an empty header leaves the example
        // alone.
        std::istringstream input(exampleHeader.empty() ? exampleLine : exampleHeader + "\n" + exampleLine);
        TickReader reader(input);
        ParsedLine parsed;
        // Each example must read as exactly one tick: 08 hours and 726 ms, bid 1.08995 and ask
        // 1.09005. The day is 10 if the line is dated and 0 if not, and nothing may follow.
        ASSERT_TRUE(reader.next(parsed));
        ASSERT_EQ(parsed.kind, LineKind::tick) << parsed.reason;
        EXPECT_EQ(parsed.tick.time.hour, 8);
        EXPECT_EQ(parsed.tick.time.millisecond, 726);
        EXPECT_EQ(parsed.tick.time.day, parsed.tick.time.dated() ? 10 : 0);
        EXPECT_DOUBLE_EQ(parsed.tick.bid, 1.08995);
        EXPECT_DOUBLE_EQ(parsed.tick.ask, 1.09005);
        EXPECT_FALSE(reader.next(parsed));
    }
}

TEST(TickreplayOptions, sampleDefaultsLeaveExplicitChoices) {
    // applySampleDefaults sets priceStep, priceDigits and gridLabelEvery only where the command
    // line left them alone.
    Options plain = parse({}).options;
    applySampleDefaults(plain);
    EXPECT_DOUBLE_EQ(plain.params.priceStep, 0.0001);
    EXPECT_EQ(plain.params.priceDigits, 5);
    EXPECT_EQ(plain.params.gridLabelEvery, 5);

    // The values given here equal the parser's own defaults. They still stay put, so explicitly
    // given values are kept and are not judged by whether they equal the defaults.
    Options chosen = parse({"--price-step=0.001", "--price-digits=3", "--grid-label-every=20"}).options;
    applySampleDefaults(chosen);
    EXPECT_DOUBLE_EQ(chosen.params.priceStep, 0.001);
    EXPECT_EQ(chosen.params.priceDigits, 3);
    EXPECT_EQ(chosen.params.gridLabelEvery, 20);
}

}  // namespace
