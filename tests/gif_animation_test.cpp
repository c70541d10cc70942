// The animated GIF writer, decoded again with giflib: every frame shows
// exactly the picture given, frames after the first hold only the changed
// rectangle, equal frames make one longer frame, delays keep the rate, the
// last frame is held, the animation loops, and colours outside the palette,
// frames of another size or an unwritable place are refused.
#include "gif_animation.h"
#include "gif_frames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Colours are 0x00RRGGBB, the same form in which decodeGif returns each frame's picture.
constexpr std::uint32_t white = 0xFFFFFF;
constexpr std::uint32_t black = 0x000000;
constexpr std::uint32_t red = 0xFF0000;
constexpr int width = 16;
constexpr int height = 8;

using Picture = std::vector<std::uint32_t>;

// A picture is width × height pixels, row-major, each one the given colour.
Picture filled(std::uint32_t colour) { return Picture(static_cast<std::size_t>(width) * height, colour); }

// Both bounds are inclusive. For example, paint(p, 5, 3, 5, 3, c) sets one pixel, and paint(p, 2,
// 1, 9, 6, c) sets an 8 × 6 block.
void paint(Picture& picture, int left, int top, int right, int bottom, std::uint32_t colour) {
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) picture[static_cast<std::size_t>(y) * width + x] = colour;
    }
}

class GifAnimationTest : public ::testing::Test {
protected:
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array. Each test
    // gets its own directory, and TearDown removes it with everything in it.
    void SetUp() override {
        char pattern[] = "/tmp/gif_animation_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path() const { return (dir_ / "out.gif").string(); }

    fs::path dir_;
};

// Four frames go in and three come out. The second dot equals the frame before it, so it only
// lengthens that frame. At 10 frames a second each slot is 10 centiseconds, so the dot frame lasts
// 20.
TEST_F(GifAnimationTest, framesShowTheirPicturesAndStoreOnlyWhatChanged) {
    Picture first = filled(white);
    Picture dot = first;
    paint(dot, 5, 3, 5, 3, black);
    Picture block = dot;
    paint(block, 2, 1, 9, 6, red);
    // The dot is painted black again inside the red block, so that pixel matches the previous
    // frame. The changed rectangle still spans columns 2 to 9 and rows 1 to 6, giving 8 × 6 at (2,
    // 1).
    paint(block, 5, 3, 5, 3, black);

    GifAnimation animation({white, black, red});
    ASSERT_TRUE(animation.open(path(), width, height, 10.0)) << animation.error();
    for (const Picture* picture : {&first, &dot, &dot, &block}) ASSERT_TRUE(animation.addFrame(*picture));
    ASSERT_TRUE(animation.finish()) << animation.error();
    EXPECT_EQ(animation.framesWritten(), 3u);

    const DecodedGif gif = decodeGif(path());
    ASSERT_TRUE(gif.error.empty()) << gif.error;
    EXPECT_EQ(gif.width, width);
    EXPECT_EQ(gif.height, height);
    EXPECT_TRUE(gif.loops);
    // Three palette colours give a table of 4 entries. GIF colour tables only come in power-of-two
    // sizes, just as the single colour in the next test gives 2.
    EXPECT_EQ(gif.colourCount, 4);
    ASSERT_EQ(gif.frames.size(), 3u);

    struct Expected {
        const Picture* picture;
        int left, top, width, height, delay;
    };
    // The dot stays two slots; the last frame is held.
    const Expected expected[] = {
        {&first, 0, 0, width, height, 10},
        {&dot, 5, 3, 1, 1, 20},
        {&block, 2, 1, 8, 6, 10 + lastFrameHoldCentiseconds},
    };
    for (std::size_t i = 0; i < gif.frames.size(); ++i) {
        SCOPED_TRACE(i);
        const GifFrame& frame = gif.frames[i];
        // frame.picture is the whole screen after this frame's rectangle is drawn over the earlier
        // ones. Matching the full input picture therefore shows that the stored sub-rectangle plus
        // what was left on screen rebuilds it.
        EXPECT_EQ(frame.picture, *expected[i].picture);
        EXPECT_EQ(frame.left, expected[i].left);
        EXPECT_EQ(frame.top, expected[i].top);
        EXPECT_EQ(frame.width, expected[i].width);
        EXPECT_EQ(frame.height, expected[i].height);
        EXPECT_EQ(frame.delayCentiseconds, expected[i].delay);
        // DISPOSE_DO_NOT keeps each frame on screen, which the later partial frames depend on for
        // the pixels they do not store.
        EXPECT_EQ(frame.disposal, DISPOSE_DO_NOT);
    }
}

// At 3 frames a second each frame lasts 33⅓ centiseconds. Rounding every delay down would total 6
// × 33 = 198, so requiring exactly 200 shows the fractions are carried into some frames rather
// than lost.
TEST_F(GifAnimationTest, delaysKeepTheRateWhenAFrameIsNotWholeHundredths) {
    GifAnimation animation({white, black});
    ASSERT_TRUE(animation.open(path(), width, height, 3.0));
    for (int i = 0; i < 6; ++i) {
        Picture picture = filled(white);
        // The dot moves one column per frame, so no two consecutive frames are equal and none are
        // merged.
        paint(picture, i, 0, i, 0, black);
        ASSERT_TRUE(animation.addFrame(picture));
    }
    ASSERT_TRUE(animation.finish());
    const DecodedGif gif = decodeGif(path());
    ASSERT_EQ(gif.frames.size(), 6u);
    int total = 0;
    for (const GifFrame& frame : gif.frames) {
        EXPECT_GE(frame.delayCentiseconds, 33);
        total += frame.delayCentiseconds;
    }
    // Six frames at three a second take two seconds, then the hold.
    EXPECT_EQ(total, 200 + lastFrameHoldCentiseconds);
}

TEST_F(GifAnimationTest, oneFrameAndNoFrameAtAll) {
    GifAnimation single({white});
    ASSERT_TRUE(single.open(path(), width, height, 10.0));
    ASSERT_TRUE(single.addFrame(filled(white)));
    ASSERT_TRUE(single.finish());
    const DecodedGif one = decodeGif(path());
    ASSERT_EQ(one.frames.size(), 1u);
    EXPECT_EQ(one.colourCount, 2);
    EXPECT_EQ(one.frames[0].picture, filled(white));

    // A GIF needs an image: one without is refused, not written.
    GifAnimation empty({white});
    ASSERT_TRUE(empty.open(path(), width, height, 10.0));
    // finish refuses an animation that has had no frame. It returns false and says in its error
    // that a frame is needed.
    EXPECT_FALSE(empty.finish());
    EXPECT_NE(empty.error().find("needs a frame"), std::string::npos) << empty.error();
}

TEST_F(GifAnimationTest, refusesOtherColoursOtherSizesAndUnwritablePlaces) {
    GifAnimation animation({white, black});
    ASSERT_TRUE(animation.open(path(), width, height, 10.0));
    Picture picture = filled(white);
    // 0x123456 is not in the two-colour palette. The error names the colour as #123456, upper-case
    // hex.
    paint(picture, 3, 3, 3, 3, 0x123456);
    EXPECT_FALSE(animation.addFrame(picture));
    EXPECT_NE(animation.error().find("#123456"), std::string::npos) << animation.error();

    GifAnimation nowhere({white});
    // The parent directories do not exist, so open fails. A later addFrame on the same object is
    // refused as well.
    EXPECT_FALSE(nowhere.open((dir_ / "no" / "such" / "out.gif").string(), width, height, 10.0));
    EXPECT_NE(nowhere.error().find("cannot create"), std::string::npos) << nowhere.error();
    EXPECT_FALSE(nowhere.addFrame(filled(white)));

    GifAnimation wrongSize({white});
    ASSERT_TRUE(wrongSize.open(path(), width, height, 10.0));
    EXPECT_FALSE(wrongSize.addFrame(Picture(5, white)));
    EXPECT_NE(wrongSize.error().find("a frame of 5 pixels in an animation of 16x8"), std::string::npos);

    // 257 entries is one more than a GIF colour table can hold, and open refuses it.
    GifAnimation tooMany(std::vector<std::uint32_t>(257, white));
    EXPECT_FALSE(tooMany.open(path(), width, height, 10.0));
}

}  // namespace
