#include "record/winners.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "host/event_log.h"
#include "host/failure.h"
#include "host/file.h"
#include "host/place.h"
#include "text/blanks.h"
#include "text/cp437.h"
#include "text/escape.h"
#include "text/utf8.h"

namespace vella {
namespace {

constexpr char kWhat[] = "the winners' history";
constexpr size_t kFields = 6;

// UTF-8 with every byte of a control character, of the backslash and of
// what is not UTF-8 as \xNN.
void AppendField(std::string& line, std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    Utf8Character c = DecodeUtf8(text.substr(at));
    bool plain = c.valid && c.code_point >= 0x20 && c.code_point != 0x7F &&
                 !(c.code_point >= 0x80 && c.code_point <= 0x9F) && c.code_point != '\\';
    if (plain) {
      line.append(text.substr(at, c.length));
    } else {
      for (size_t i = 0; i < c.length; ++i)
        AppendHexEscape(line, static_cast<uint8_t>(text[at + i]));
    }
    at += c.length;
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> Unescaped(std::string_view field) {
  std::string text;
  for (size_t at = 0; at < field.size(); ++at) {
    if (field[at] != '\\') {
      text += field[at];
      continue;
    }
    if (at + 3 >= field.size() || field[at + 1] != 'x') return std::nullopt;
    int high = HexValue(field[at + 2]), low = HexValue(field[at + 3]);
    if (high < 0 || low < 0) return std::nullopt;
    text += static_cast<char>(high * 16 + low);
    at += 3;
  }
  return text;
}

std::optional<int64_t> Digits(std::string_view text, bool sign) {
  bool negative = sign && text.starts_with('-');
  if (negative) text.remove_prefix(1);
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != text.npos)
    return std::nullopt;
  int64_t value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return negative ? -value : value;
}

}  // namespace

Winner WinnerNow(const ConfigRecord& record, const host::Caller* caller) {
  Winner winner;
  winner.time = host::LocalTimeStamp(time(nullptr));
  winner.call = record.TotalCalls;
  std::string name = record.BbsName.Text();
  for (char c : FieldText(name).value_or(""))
    AppendCp437AsUtf8(winner.board, static_cast<uint8_t>(c));
  if (caller != nullptr) {
    winner.real_name = caller->real_name;
    winner.alias = caller->alias;
    winner.node = caller->node;
  }
  return winner;
}

std::string WinnerLine(const Winner& winner) {
  std::string line = winner.time;
  line += '\t';
  line += std::to_string(winner.call);
  for (std::string_view field : {winner.board, winner.real_name, winner.alias}) {
    line += '\t';
    AppendField(line, field);
  }
  line += '\t';
  if (winner.node) line += std::to_string(*winner.node);
  line += '\n';
  return line;
}

std::optional<Winner> WinnerFromLine(std::string_view line) {
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == line.npos ? line.npos : tab - start));
    if (tab == line.npos) break;
    start = tab + 1;
  }
  if (fields.size() != kFields) return std::nullopt;
  Winner winner;
  winner.time = fields[0];
  std::optional<int64_t> call = Digits(fields[1], true);
  if (!call || *call < INT32_MIN || *call > INT32_MAX) return std::nullopt;
  winner.call = static_cast<int32_t>(*call);
  std::optional<std::string> board = Unescaped(fields[2]), real_name = Unescaped(fields[3]),
                             alias = Unescaped(fields[4]);
  if (!board || !real_name || !alias) return std::nullopt;
  winner.board = *board;
  winner.real_name = *real_name;
  winner.alias = *alias;
  if (!fields[5].empty()) {
    std::optional<int64_t> node = Digits(fields[5], false);
    if (!node || *node > 65535) return std::nullopt;
    winner.node = static_cast<int>(*node);
  }
  return winner;
}

void AppendWinner(const Winner& winner, const std::string& directory) {
  std::string path = host::JoinPath(directory, kWinnersFileName);
  int fd = open(path.c_str(),
                O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) FailAt(std::string("cannot open ") + kWhat, path, errno);
  host::File file(fd, path);
  struct stat st {};
  if (fstat(fd, &st) != 0) FailAt(std::string("cannot look at ") + kWhat, path, errno);
  if (!S_ISREG(st.st_mode)) FailAt(std::string("cannot use ") + kWhat, path, "not a regular file");
  std::string line = WinnerLine(winner);
  if (st.st_size > 0) {
    uint8_t last = '\n';
    file.ReadAt(std::span(&last, 1), st.st_size - 1, kWhat);
    if (last != '\n') line.insert(line.begin(), '\n');
  }
  // Only runs under the record's lock append: the file ends where fstat
  // saw it end, and a failed write is taken back to there.
  try {
    std::span bytes(reinterpret_cast<const uint8_t*>(line.data()), line.size());
    file.WriteAt(bytes, st.st_size, kWhat);
    file.SyncAndClose(kWhat);
  } catch (const Failure&) {
    if (file.is_open()) {
      [[maybe_unused]] int ignored = ftruncate(fd, st.st_size);
    }
    throw;
  }
}

std::optional<std::vector<Winner>> ReadWinners(const std::string& directory, size_t limit,
                                               size_t& unreadable, std::string& problem) {
  unreadable = 0;
  std::string path = host::JoinPath(directory, kWinnersFileName);
  std::optional<std::string> text = host::ReadRegularFile(host::Place{"", path}, limit);
  if (!text) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 && errno == ENOENT) return std::nullopt;
    problem = VisibleHost(path) + " cannot be read: not a regular file, larger than " +
              std::to_string(limit / (1024 * 1024)) + " MiB, or unreadable";
    return std::nullopt;
  }
  std::vector<Winner> winners;
  for (size_t start = 0; start < text->size();) {
    size_t end = std::min(text->find('\n', start), text->size());
    std::string_view line = std::string_view(*text).substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    if (std::optional<Winner> winner = WinnerFromLine(line)) {
      winners.push_back(std::move(*winner));
    } else {
      ++unreadable;
    }
  }
  return winners;
}

}  // namespace vella
