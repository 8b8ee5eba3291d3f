// Shows the console state on a real terminal: the state is diffed against
// what the terminal is known to show, and only the difference is sent, in one
// write per flush. The cursor is always positioned explicitly, so neither the
// terminal's own wrapping nor its size (80x24 or larger) matters.
#ifndef VELLA_CONSOLE_RENDERER_H_
#define VELLA_CONSOLE_RENDERER_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "console/console_state.h"
#include "host/terminal.h"

namespace vella {

// The SGR sequence for a PC attribute: its foreground and, without blinking,
// its background; on the Linux console bright colours are bold.
std::string PcColorSequence(uint8_t attribute, bool linux_console);
void AppendPcColorSequence(std::string& out, uint8_t attribute, bool linux_console);

class Renderer {
 public:
  explicit Renderer(host::Terminal& terminal);
  // The frame's first room is inside the renderer.
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Sends what changed since the last flush.
  void Flush(const ConsoleState& state);
  // The last flush of the run: the cursor where the state has it, visible,
  // in the terminal's own shape; the colours last set stay in effect.
  void Finish(const ConsoleState& state);
  // The terminal may show anything now (it was resized, or the program was
  // stopped and continued): the next flush redraws every cell.
  void Invalidate();
  // Another program has written to the terminal from where our cursor was:
  // what it wrote stays, so nothing is redrawn, and the cursor stays where it
  // left it until something of ours is drawn or the model's cursor moves.
  void ForeignOutput(const ConsoleState& state);

  // Whether the next flush gives the cursor a shape of the run's for the
  // first time.
  bool SetsShape(const ConsoleState& state) const {
    return !set_shape_ && state.cursor_visible && state.shape.has_value();
  }
  // The cursor's style as the terminal reported it (DECSCUSR's number): the
  // one given back at the end.
  void TerminalsCursorStyle(int style) { own_style_ = style; }

 private:
  // Each frame is built in a text whose first room, enough for most frames,
  // is the renderer's own; a longer frame takes room on the heap. An
  // ordinary call's one frame so costs no allocation (bench/run: 260
  // instructions, the heap's first small block and its release).
  struct FrameRoom {
    static constexpr size_t kSize = 256 + 1;  // and the text's terminating null
    char bytes[kSize];
    bool in_use = false;
  };
  class FrameAllocator {
   public:
    using value_type = char;
    template <typename>
    struct rebind {
      using other = FrameAllocator;
    };
    explicit FrameAllocator(FrameRoom& room) : room_(&room) {}
    char* allocate(size_t n);
    void deallocate(char* p, size_t n);
    bool operator==(const FrameAllocator&) const = default;

   private:
    FrameRoom* room_;
  };
  using FrameText = std::basic_string<char, std::char_traits<char>, FrameAllocator>;

  struct Place {
    int row = 0, column = 0;  // counted from 1; 0: unknown
    bool operator==(const Place&) const = default;
  };
  // What the renderer believes the terminal shows. A frame sends where the
  // model differs from it, and whatever it does not know.
  struct Shown {
    Grid<Cell> cells;
    // Until told otherwise, the terminal shows what the state starts with, so
    // a run that draws nothing sends nothing.
    Grid<bool> known{true};  // false: the cell may show anything
    bool all_known = true;   // every entry of `known` is true
    int sgr = -1;            // attribute the terminal draws with; -1 unknown
    Place cursor;
    std::optional<bool> visible;       // none: unknown
    std::optional<CursorShape> shape;  // none: the terminal's own
    bool shape_known = true;           // false: the terminal may show any shape
    std::optional<Tone> bell_tone;     // what the Linux console's bell was set to; none: its own
  };

  // The steps of a frame, in order. The last frame ends with GiveBack
  // instead of CursorLook.
  std::string_view Frame(const ConsoleState& state, bool last);
  void Clear(FrameText& out, const ConsoleState& state);
  void Bells(FrameText& out, const ConsoleState& state);
  bool ChangedCells(FrameText& out, const ConsoleState& state, host::WindowSize size);
  void PlaceCursor(FrameText& out, const ConsoleState& state, host::WindowSize size, bool drew);
  void CursorLook(FrameText& out, const ConsoleState& state);
  void GiveBack(FrameText& out);

  bool Bridge(FrameText& out, int row, int column);
  // A cell's character as the terminal's charset shows it.
  void AppendCharacter(FrameText& out, uint8_t character) const;
  void Position(FrameText& out, int row, int column);
  // The SGR sequence for a PC attribute on this terminal.
  void AppendColorSequence(FrameText& out, uint8_t attribute) const;
  const host::TerminalFamilyRow& Family() const;
  std::string ShapeSequence(const std::optional<CursorShape>& shape) const;

  host::Terminal& terminal_;
  const host::TerminalProfile& profile_;
  // Each frame is built here and sent in one write; the room stays for the
  // next one.
  FrameRoom frame_room_;
  FrameText frame_{FrameAllocator(frame_room_)};
  Shown shown_;
  bool redraw_ = false;  // the next frame clears and paints every cell
  // The model's clears and bells the terminal has had.
  unsigned clears_sent_ = 0;
  unsigned bells_sent_ = 0;
  // What the run changed of the terminal's own look, to give back at the end.
  bool set_shape_ = false;
  bool hid_cursor_ = false;
  std::optional<int> own_style_;         // none: not known
  std::optional<Place> foreign_cursor_;  // the model's cursor when another program took over
};

}  // namespace vella

#endif  // VELLA_CONSOLE_RENDERER_H_
