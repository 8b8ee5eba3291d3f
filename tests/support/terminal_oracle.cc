/*
 * Runs a program's output through libvterm and answers questions about the resulting screen. Feed
 * advances the emulator; cells and the cursor position are then read from it on demand, while
 * cursor visibility and shape are kept in members that a libvterm callback updates. Callers count
 * rows and columns from 1 and libvterm from 0, so the conversion happens here.
 */
#include "support/terminal_oracle.h"

#include <vterm.h>

#include <stdexcept>
#include <utility>

#include "text/utf8.h"

namespace vella::testing {
namespace {

// ANSI colour numbers put red in bit 0 and blue in bit 2; the PC the other way.
int PcColor(int ansi) { return (ansi & 8) | ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2); }

// -1 for a colour outside the 16 of the palette.
int ColorNumber(VTermState* state, VTermColor color) {
  // An indexed colour needs no lookup: index 9 gives PcColor(9) = 8 + 4 = 12. An RGB colour is
  // compared with the palette entries below, and the first equal one wins.
  if (VTERM_COLOR_IS_INDEXED(&color))
    return color.indexed.idx < 16 ? PcColor(color.indexed.idx) : -1;
  for (int i = 0; i < 16; ++i) {
    VTermColor entry;
    vterm_state_get_palette_color(state, i, &entry);
    vterm_state_convert_color_to_rgb(state, &entry);
    if (entry.rgb.red == color.rgb.red && entry.rgb.green == color.rgb.green &&
        entry.rgb.blue == color.rgb.blue)
      return PcColor(i);
  }
  return -1;
}

}  // namespace

TerminalOracle::TerminalOracle(int rows, int columns, std::string_view term)
    : rows_(rows),
      columns_(columns),
      bold_is_bright_(term == "linux"),
      vterm_(vterm_new(rows, columns)) {
  if (vterm_ == nullptr) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  // Static because libvterm keeps the pointer rather than a copy. The lambda adapts the callback
  // to SetTermProp, whose plain int and void pointers spare the header from including vterm.h.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      return SetTermProp(prop, value, user);
    };
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Reset after the callbacks are in place, so that the properties it sets reach this object.
  vterm_screen_reset(screen_, 1);
}

TerminalOracle::~TerminalOracle() { vterm_free(vterm_); }

int TerminalOracle::SetTermProp(int prop, const void* value, void* user) {
  auto* self = static_cast<TerminalOracle*>(user);
  const auto* v = static_cast<const VTermValue*>(value);
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = v->boolean != 0;
  if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape_ = static_cast<CursorShapeKind>(v->number);
  return 1;
}

void TerminalOracle::Feed(std::string_view bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

CellInfo TerminalOracle::Cell(int row, int column) const {
  if (row < 1 || row > rows_ || column < 1 || column > columns_)
    throw std::out_of_range("cell outside the terminal");
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  CellInfo info{};
  // Only the cell's first code point is kept; combining marks after it are dropped.
  info.character = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  info.bold = cell.attrs.bold != 0;
  VTermState* state = vterm_obtain_state(vterm_);
  info.foreground = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) ? 7 : ColorNumber(state, cell.fg);
  info.default_background = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
  info.background = info.default_background ? 0 : ColorNumber(state, cell.bg);
  // Brightening comes before the swap, so it follows the text's colour. Bold reversed default
  // colours on "linux" go from 7 on 0 to 15 on 0, then to 0 on 15. default_background was settled
  // earlier and stays true there.
  if (bold_is_bright_ && info.bold && info.foreground >= 0) info.foreground |= 8;
  if (cell.attrs.reverse) std::swap(info.foreground, info.background);
  return info;
}

std::string TerminalOracle::TextFrom(int row, int column) const {
  std::string text;
  // A column past the right edge gives an empty string; one below 1 makes Cell throw.
  for (int c = column; c <= columns_; ++c) AppendUtf8(text, Cell(row, c).character);
  return text;
}

std::string TerminalOracle::RowText(int row) const { return TextFrom(row, 1); }

int TerminalOracle::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.row + 1;
}

int TerminalOracle::CursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.col + 1;
}

}  // namespace vella::testing
