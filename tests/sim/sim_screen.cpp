// The simulated display and the BIOS video services over it.
#include "sim/sim_screen.h"

#include <algorithm>

namespace kvasdorn::sim {

void SimScreen::SetMode(std::uint8_t mode, std::uint8_t columns, std::uint8_t attribute,
                        std::uint8_t rows) {
  mode_ = mode;
  columns_ = columns;
  rows_ = rows;
  cells_.assign(static_cast<std::size_t>(rows) * columns, dos::ScreenCell{' ', attribute});
  cursor_ = {};
}

void SimScreen::Fill(char character, std::uint8_t attribute) {
  std::fill(cells_.begin(), cells_.end(),
            dos::ScreenCell{static_cast<std::uint8_t>(character), attribute});
}

dos::ScreenCell& SimScreen::Cell(int row, int column) {
  return cells_[static_cast<std::size_t>(row) * columns_ + static_cast<std::size_t>(column)];
}

std::string SimScreen::Row(int row) const {
  std::string text;
  for (int column = 0; column < columns_; ++column) {
    text += static_cast<char>(
        cells_[static_cast<std::size_t>(row) * columns_ + static_cast<std::size_t>(column)]
            .character);
  }
  return text;
}

void SimScreen::WriteCharacters(std::uint8_t character, std::uint8_t attribute,
                                std::uint16_t count) {
  std::size_t at = static_cast<std::size_t>(cursor_.row) * columns_ + cursor_.column;
  for (std::uint16_t i = 0; i < count && at < cells_.size(); ++i, ++at) {
    cells_[at] = {character, attribute};
  }
}

void SimScreen::ScrollUp(std::uint8_t rows, std::uint8_t attribute) {
  const std::size_t shift = std::min<std::size_t>(rows, rows_) * columns_;
  std::copy(cells_.begin() + static_cast<std::ptrdiff_t>(shift), cells_.end(), cells_.begin());
  std::fill(cells_.end() - static_cast<std::ptrdiff_t>(shift), cells_.end(),
            dos::ScreenCell{' ', attribute});
}

}  // namespace kvasdorn::sim
