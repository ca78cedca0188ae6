/*
 * Keeps a fixed picture of width by rows opaque pixels as a ring. Each added row of levels is
 * coloured through a palette built once from the level scale and written over the line at head_,
 * which then advances to the oldest line. TimeOrder tells the painter which two stretches of lines
 * to draw, oldest first. Levels below or above the scale are held to its ends, and NaN takes the
 * bottom colour.
 */
#include "displays/panorama/WaterfallRing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace prog {

uint32_t ScaleColour(float t) {
    if (std::isnan(t)) t = 0;
    t = std::clamp(t, 0.0f, 1.0f);
    // Four segments: blue -> cyan -> green -> yellow -> red.
    const float s = t * 4;
    float r = 0, g = 0, b = 0;
    // For example, t = 0.6 gives s = 2.4, the third segment: r = 0.4, g = 1, b = 0, which is
    // 0xff66ff00.
    if (s < 1) {
        g = s, b = 1;
    } else if (s < 2) {
        g = 1, b = 2 - s;
    } else if (s < 3) {
        r = s - 2, g = 1;
    } else {
        r = 1, g = 4 - s;
    }
    auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    // Alpha is always full, and red, green and blue sit in bits 16-23, 8-15 and 0-7.
    return 0xff000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

TWaterfallRing::TWaterfallRing(size_t width, size_t rows, TLevelScale scale)
    : width_(width), rows_(rows), scale_(scale) {
    if (width == 0 || rows == 0) throw std::invalid_argument("waterfall: empty picture");
    if (!(scale_.High > scale_.Low)) throw std::invalid_argument("waterfall: empty level scale");
    // This factor maps the span from Low to High onto palette indices 0 to kPaletteSize-1.
    toIndex_ = static_cast<float>(kPaletteSize - 1) / (scale_.High - scale_.Low);
    for (size_t i = 0; i < kPaletteSize; ++i)
        palette_[i] = ScaleColour(static_cast<float>(i) / static_cast<float>(kPaletteSize - 1));
    pixels_.assign(width_ * rows_, palette_[0]);
}

uint32_t TWaterfallRing::ColourOf(float level) const {
    if (std::isnan(level)) return palette_[0];
    const float at = std::clamp((level - scale_.Low) * toIndex_, 0.0f, static_cast<float>(kPaletteSize - 1));
    // The clamp makes `at` non-negative, so adding 0.5 and truncating rounds to the nearest index.
    return palette_[static_cast<size_t>(at + 0.5f)];
}

template <class T>
void TWaterfallRing::AddRowOf(std::span<const T> levels) {
    uint32_t* line = pixels_.data() + head_ * width_;
    if (levels.empty()) {
        std::fill(line, line + width_, palette_[0]);
    } else if (levels.size() <= width_) {
        // Fewer values than pixels: each value covers a run of pixels.
        for (size_t p = 0; p < width_; ++p) line[p] = ColourOf(static_cast<float>(levels[p * levels.size() / width_]));
    } else {
        // For example, 10 values over 3 pixels give per = 3, so the pixels take values 0-2, 3-5
        // and 6-9; the last pixel also takes the remainder.
        const size_t per = levels.size() / width_;
        for (size_t p = 0; p < width_; ++p) {
            const size_t first = p * per;
            const size_t end = p + 1 == width_ ? levels.size() : first + per;
            float top = -std::numeric_limits<float>::infinity();
            for (size_t i = first; i < end; ++i) {
                const float v = static_cast<float>(levels[i]);
                if (v > top) top = v;  // a NaN never wins
            }
            // A group made only of NaN leaves top at -infinity, which ColourOf clamps to the
            // bottom colour.
            line[p] = ColourOf(top);
        }
    }
    head_ = (head_ + 1) % rows_;
    ++added_;
}

void TWaterfallRing::AddRow(std::span<const float> levels) { AddRowOf(levels); }
void TWaterfallRing::AddRow(std::span<const double> levels) { AddRowOf(levels); }

void TWaterfallRing::Clear() {
    std::fill(pixels_.begin(), pixels_.end(), palette_[0]);
    head_ = 0;
    added_ = 0;
}

std::span<const uint32_t> TWaterfallRing::Line(size_t line) const {
    // Lines are numbered in storage order, not time order; use TimeOrder to paint them in
    // sequence.
    if (line >= rows_) throw std::out_of_range("waterfall: no such line");
    return std::span<const uint32_t>(pixels_).subspan(line * width_, width_);
}

std::array<TWaterfallRing::TStretch, 2> TWaterfallRing::TimeOrder() const {
    if (added_ < rows_) return {TStretch{0, 0}, TStretch{0, static_cast<size_t>(added_)}};
    return {TStretch{head_, rows_ - head_}, TStretch{0, head_}};
}

}  // namespace prog
