// An animated GIF written frame by frame with giflib: one fixed palette, so a
// picture whose colours are all in it is stored without loss; each frame after
// the first holds only the rectangle that changed; the animation loops. Only
// the newest two frames are kept, so memory stays flat however many there are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct GifFileType;

// How long the last frame stays before the animation starts again.
constexpr int lastFrameHoldCentiseconds = 200;

class GifAnimation {
public:
    // `palette` holds colours as 0x00RRGGBB, at most 256 of them.
    explicit GifAnimation(std::vector<std::uint32_t> palette);
    ~GifAnimation();
    GifAnimation(const GifAnimation&) = delete;
    GifAnimation& operator=(const GifAnimation&) = delete;

    // Creates the file for frames of `width` by `height` pixels, shown
    // `framesPerSecond` a second.
    bool open(const std::string& path, int width, int height, double framesPerSecond);
    // One frame: width * height pixels as 0x00RRGGBB, rows top down. A frame
    // equal to the one before makes that one last longer instead.
    bool addFrame(const std::vector<std::uint32_t>& pixels);
    // Writes the last frame, held a while, and closes the file; false when no
    // frame was added.
    bool finish();

    // Frames stored in the file so far.
    std::size_t framesWritten() const { return framesWritten_; }
    // Why the last call failed.
    const std::string& error() const { return error_; }

private:
    bool toIndices(const std::vector<std::uint32_t>& pixels, std::vector<std::uint8_t>& indices);
    bool writePending(int extraCentiseconds);
    bool fail(const std::string& what, int giflibError);
    int centisecondsAt(long long frameSlot) const;

    std::vector<std::uint32_t> palette_;
    GifFileType* file_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    double framesPerSecond_ = 10.0;
    // Palette indices: what a viewer shows after the frames written, the
    // newest frame not yet written, and a frame being added.
    std::vector<std::uint8_t> shown_;
    std::vector<std::uint8_t> pending_;
    std::vector<std::uint8_t> incoming_;
    bool havePending_ = false;
    bool haveShown_ = false;
    // Frames are added in slots of 1 / framesPerSecond seconds; the pending
    // frame covers the slots from pendingSlot_ up to slots_.
    long long pendingSlot_ = 0;
    long long slots_ = 0;
    std::size_t framesWritten_ = 0;
    std::uint32_t lastColour_ = 0;
    std::uint8_t lastIndex_ = 0;
    std::string error_;
};
