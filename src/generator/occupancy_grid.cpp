/*
 * Keeps a tile sheet's taken flags as rows of 64-bit words, words_ to a row, so that
 * FirstFreeColumn can OR a band of rows together and skip whole words of free or taken columns.
 * Take and AddRows set bits through SetRange, which clips the range to the grid's columns.
 */
#include "generator/occupancy_grid.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>

namespace tesselink {

OccupancyGrid::OccupancyGrid(int columns, int rows)
    : columns_(columns), words_((columns + 63) / 64) {
  // A negative width throws; rows start free.
  if (columns < 0) throw std::invalid_argument("Invalid grid width " + std::to_string(columns));
  AddRows(rows, 0);
}

bool OccupancyGrid::Taken(int x, int y) const {
  // Anything outside the grid reads as free.
  if (x < 0 || y < 0 || x >= columns_ || y >= rows_) return false;
  return (RowBits(y)[x / 64] >> (x % 64)) & 1u;
}

void OccupancyGrid::SetRange(std::uint64_t* row, int from, int to) {
  from = std::max(from, 0);
  to = std::min(to, columns_);
  for (int x = from; x < to;) {
    const int word = x / 64;
    const int bit = x % 64;
    const int count = std::min(64 - bit, to - x);
    // A full word is a special case because shifting by 64 is undefined; from 60 to 70 sets bits
    // 60 to 63 of one word, then bits 0 to 5 of the next.
    const std::uint64_t mask = count == 64 ? ~0ull : ((1ull << count) - 1) << bit;
    row[word] |= mask;
    x += count;
  }
}

void OccupancyGrid::Take(int x, int y, int width, int height) {
  // Rows are clipped here, columns in SetRange.
  const int yEnd = std::min(y + height, rows_);
  for (int row = std::max(y, 0); row < yEnd; ++row) SetRange(RowBits(row), x, x + width);
}

void OccupancyGrid::AddRows(int count, int takenColumns) {
  const int first = rows_;
  rows_ += count;
  bits_.resize(static_cast<std::size_t>(rows_) * words_, 0);
  for (int row = first; row < rows_; ++row) SetRange(RowBits(row), 0, takenColumns);
}

int OccupancyGrid::FirstFreeColumn(int y, int width, int height) const {
  // Checked before the empty case, so even an empty rectangle starting below the grid gets -1.
  if (width > columns_ || y < 0 || y + height > rows_) return -1;
  if (width <= 0 || height <= 0) return 0;  // an empty rectangle fits anywhere
  // A column is blocked when any of the rows has it taken.
  std::vector<std::uint64_t> blocked(RowBits(y), RowBits(y) + words_);
  for (int row = y + 1; row < y + height; ++row) {
    const std::uint64_t* bits = RowBits(row);
    for (int w = 0; w < words_; ++w) blocked[w] |= bits[w];
  }
  // The next column at or after x with the wanted state, by skipping whole words.
  auto next = [&](int x, bool wantBlocked) {
    while (x < columns_) {
      const std::uint64_t word = wantBlocked ? blocked[x / 64] : ~blocked[x / 64];
      const std::uint64_t rest = word >> (x % 64);
      // The unused high bits of the last word read as free once inverted, so the result is clamped
      // to columns_.
      if (rest != 0) return std::min(x + std::countr_zero(rest), columns_);
      x = (x / 64 + 1) * 64;
    }
    return columns_;
  };
  // Jumps from the start of one free run to the next: with column 3 taken among 10, width 4 finds
  // 0 to 2 too short and returns 4.
  for (int x = next(0, false); x + width <= columns_; x = next(next(x, true), false)) {
    if (next(x, true) - x >= width) return x;
  }
  return -1;
}

}  // namespace tesselink
