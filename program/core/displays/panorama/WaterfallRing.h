// The picture of a waterfall: a ring of rows of colour pixels in one block of memory, each row
// the levels of one spectrum mapped through a colour scale. A new row overwrites the oldest in
// place, so adding a row costs one row's pixels whatever the number of rows kept; the picture in
// time order is the two stretches of the ring on either side of the newest row, which a painter
// draws as two blits without moving a pixel.
//
// Pixels are 32-bit 0xffRRGGBB words (the layout of a QImage in Format_RGB32), row after row.
// Plain data of one thread (the GUI thread).
#ifndef PROGRAM_CORE_WATERFALLRING_H
#define PROGRAM_CORE_WATERFALLRING_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace prog {

// The waterfall's level scale (dB): below Low the first colour, above High the last.
struct TLevelScale {
    float Low = -100;
    float High = 100;
};

// The colour of the scale at position t in 0..1 (0 blue, through cyan, green and yellow, to red
// at 1); a t outside 0..1, or not a number, takes the nearer end (not a number: 0).
uint32_t ScaleColour(float t);

class TWaterfallRing {
public:
    static constexpr size_t kPaletteSize = 256;

    // width pixels a row, `rows` rows kept (each at least 1, else std::invalid_argument).
    TWaterfallRing(size_t width, size_t rows, TLevelScale scale = {});

    // Adds one row from `levels` (dB): pixel p of the row shows the highest level of the values
    // that fall on it (levels.size() / width each, the last pixel taking what remains), so a
    // narrow line is never lost however many values share a pixel. An empty span adds a row of
    // the lowest colour.
    void AddRow(std::span<const float> levels);
    void AddRow(std::span<const double> levels);
    // All rows back to the lowest colour; nothing added.
    void Clear();

    size_t Width() const { return width_; }
    size_t Rows() const { return rows_; }
    // Rows added since construction or Clear (not held to Rows()).
    uint64_t Added() const { return added_; }
    // The line the next row goes to; the newest row is the line before it (cyclically).
    size_t Head() const { return head_; }
    const TLevelScale& Scale() const { return scale_; }

    // The pixels, Rows() lines of Width() words.
    std::span<const uint32_t> Pixels() const { return pixels_; }
    std::span<const uint32_t> Line(size_t line) const;
    size_t BytesPerLine() const { return width_ * sizeof(uint32_t); }

    // The picture in time order, oldest first: lines [First, First + Lines) of each stretch. Before
    // the ring is full the first stretch is empty and the second holds the rows added.
    struct TStretch {
        size_t First = 0;
        size_t Lines = 0;
    };
    std::array<TStretch, 2> TimeOrder() const;

    // The colour of one level on this ring's scale.
    uint32_t ColourOf(float level) const;

private:
    template <class T>
    void AddRowOf(std::span<const T> levels);

    size_t width_;
    size_t rows_;
    TLevelScale scale_;
    float toIndex_ = 0;  // palette steps per dB
    std::array<uint32_t, kPaletteSize> palette_{};
    std::vector<uint32_t> pixels_;
    size_t head_ = 0;
    uint64_t added_ = 0;
};

}  // namespace prog

#endif
