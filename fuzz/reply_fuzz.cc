// The reply parser on any bytes: no crash, no overflow in its arithmetic
// (the undefined behaviour sanitizer stops on one), and the few things that
// hold for every reply: an item is a part of the reply, leading blanks never
// matter, an accepted number reads back the same when printed, and an
// unsigned accepted number is accepted negated as well.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "console/reply.h"

namespace {

using vella::NumberReply;
using vella::NumberReplyStatus;
using vella::ParseNumberReply;
using vella::ReplyItem;

void Check(bool condition) {
  if (!condition) abort();
}

bool Same(const NumberReply& a, const NumberReply& b) {
  return a.status == b.status && a.value == b.value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view reply(reinterpret_cast<const char*>(data), size);
  std::optional<std::string> item = ReplyItem(reply);
  NumberReply number = ParseNumberReply(reply);

  if (item) {
    Check(item->size() <= reply.size());
    Check(reply.find(*item) != std::string_view::npos);
  } else {
    Check(number.status == NumberReplyStatus::kRefused);
  }
  if (number.status != NumberReplyStatus::kAccepted) Check(number.value == 0);

  const std::string indented = "   " + std::string(reply);
  Check(ReplyItem(indented) == item);
  Check(Same(ParseNumberReply(indented), number));

  if (number.status == NumberReplyStatus::kAccepted) {
    NumberReply printed = ParseNumberReply(std::to_string(number.value));
    Check(printed.status == NumberReplyStatus::kAccepted && printed.value == number.value);

    if (!item->empty() && (*item)[0] != '+' && (*item)[0] != '-' &&
        item->find(',') == std::string::npos) {
      NumberReply negated = ParseNumberReply("-" + *item);
      Check(negated.status == NumberReplyStatus::kAccepted &&
            int64_t{negated.value} == -int64_t{number.value});
    }
  }
  return 0;
}
