// A real terminal emulator (libvterm) fed with a program's output: what a
// user's terminal would show, cell by cell, in the PC's colour numbers.
#ifndef VELLA_TESTS_SUPPORT_TERMINAL_ORACLE_H_
#define VELLA_TESTS_SUPPORT_TERMINAL_ORACLE_H_

#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace vella::testing {

struct CellInfo {
  char32_t character;  // a blank for a cell never written
  // PC colour numbers (0 black, 1 blue, ... 15 white): the terminal's default
  // colours count as 7 on 0, 90-97 (or bold on the Linux console) as 8-15.
  int foreground;
  int background;
  bool bold;
  // The terminal's own background, not one a program asked for.
  bool default_background;
};

enum class CursorShapeKind { kBlock = 1, kUnderline = 2, kBar = 3 };

class TerminalOracle {
 public:
  // TERM decides only how bold is read: as bright on the Linux console.
  TerminalOracle(int rows, int columns, std::string_view term = "xterm");
  ~TerminalOracle();
  TerminalOracle(const TerminalOracle&) = delete;
  TerminalOracle& operator=(const TerminalOracle&) = delete;

  void Feed(std::string_view bytes);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // Rows and columns from 1.
  CellInfo Cell(int row, int column) const;
  // UTF-8 of the whole row, trailing blanks kept.
  std::string RowText(int row) const;
  // UTF-8 of the row from `column` to its end.
  std::string TextFrom(int row, int column) const;
  int CursorRow() const;
  int CursorColumn() const;
  bool CursorVisible() const { return cursor_visible_; }
  CursorShapeKind CursorShape() const { return cursor_shape_; }

 private:
  static int SetTermProp(int prop, const void* value, void* user);

  int rows_;
  int columns_;
  bool bold_is_bright_;
  VTerm* vterm_;
  VTermScreen* screen_;
  bool cursor_visible_ = true;
  CursorShapeKind cursor_shape_ = CursorShapeKind::kBlock;
};

}  // namespace vella::testing

#endif  // VELLA_TESTS_SUPPORT_TERMINAL_ORACLE_H_
