#pragma once

#include <cstdint>
#include <vector>

namespace tesselink {

// One flag per tile sheet pixel, taken or free. The number of columns is fixed; rows are only
// ever added at the bottom. Rows are stored as bit sets so that a whole rectangle of rows can
// be searched for a free place with word operations.
class OccupancyGrid {
 public:
  // A grid of `columns` columns and `rows` free rows.
  explicit OccupancyGrid(int columns, int rows = 1);

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }

  bool Taken(int x, int y) const;
  // Marks the rectangle taken; the part outside the grid is ignored.
  void Take(int x, int y, int width, int height);
  // Adds `count` rows at the bottom, with columns 0 to takenColumns - 1 taken.
  void AddRows(int count, int takenColumns);

  // The first column x such that columns x to x + width - 1 of rows y to y + height - 1 are all
  // free, or -1 (also when the rectangle is wider than the grid or reaches below it).
  int FirstFreeColumn(int y, int width, int height) const;

 private:
  std::uint64_t* RowBits(int y) { return bits_.data() + static_cast<std::size_t>(y) * words_; }
  const std::uint64_t* RowBits(int y) const {
    return bits_.data() + static_cast<std::size_t>(y) * words_;
  }
  void SetRange(std::uint64_t* row, int from, int to);

  int columns_;
  int words_;
  int rows_ = 0;
  std::vector<std::uint64_t> bits_;
};

}  // namespace tesselink
