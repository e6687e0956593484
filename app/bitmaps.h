// The compiled-in bitmaps of the results table, with their transparent colours applied.
#pragma once

#include <QPixmap>

#include <array>

namespace vq {

// Bitmaps 1, 2 and 3 are transparent where black (3 is taken without its mask), 6, 7 and 8
// where white. Index by bitmap number.
class GridBitmaps {
public:
    void load();
    void release();
    const QPixmap& operator[](int number) const { return pixmaps_.at(static_cast<std::size_t>(number)); }
    bool loaded() const { return loaded_; }

private:
    std::array<QPixmap, 9> pixmaps_;
    bool loaded_ = false;
};

inline constexpr int kBitmapTicked = 2;
inline constexpr int kBitmapEmpty = 3;
inline constexpr int kBitmapCollapsed = 6;
inline constexpr int kBitmapExpanded = 7;
inline constexpr int kBitmapNotExpandable = 8;

}  // namespace vq
