// The lucky call's cycle, with the counter's 32-bit wrap: which call writes
// the winning screen, which removes it, and the calls after that clean up a
// screen a failed removal left. The run, the clean-up and the companion's
// show and check all ask these.
#ifndef VELLA_RECORD_CYCLE_H_
#define VELLA_RECORD_CYCLE_H_

#include <algorithm>
#include <cstdint>
#include <optional>

#include "record/config_record.h"

namespace vella {

// A removal that failed is tried again on these calls after the lucky one;
// the sysop, who finds the failure in the log, has them to mend its cause.
inline constexpr uint32_t kCleanUpCalls = 20;

// What the counted call numbered `call` (the count after it) does. Where the
// board moves the lucky call on by `lucky_every` calls (0: it does not),
// the calls after the lucky call before clean up too, but never from the
// next writing call on, whose new screen is the same file.
enum class CallDuty { kNone, kWriteScreen, kRemoveScreen, kCleanUp };

constexpr CallDuty DutyOfCall(int32_t call, int32_t lucky_call, int32_t lucky_every = 0) {
  if (call == WrappingAdd(lucky_call, -1)) return CallDuty::kWriteScreen;
  if (call == lucky_call) return CallDuty::kRemoveScreen;
  uint32_t past = static_cast<uint32_t>(call) - static_cast<uint32_t>(lucky_call);
  if (past >= 1 && past <= kCleanUpCalls) return CallDuty::kCleanUp;
  if (lucky_every < 2) return CallDuty::kNone;
  past += static_cast<uint32_t>(lucky_every);  // since the lucky call before
  uint32_t last = std::min(kCleanUpCalls, static_cast<uint32_t>(lucky_every) - 2);
  return past >= 1 && past <= last ? CallDuty::kCleanUp : CallDuty::kNone;
}

// Where a record's count stands, before its next call.
enum class CycleState {
  kCounting,         // calls to go before the writing call
  kScreenDue,        // the next call writes the winning screen
  kScreenUp,         // written; the next call is the lucky one and removes it
  kLuckyCallPassed,  // the lucky call is not ahead: no winner until the count wraps
};
struct Cycle {
  CycleState state;
  // Counted calls until the writing call and until the lucky call, those
  // calls included; none where they do not apply (past, or until a wrap).
  std::optional<int64_t> calls_until_winning_screen;
  std::optional<int64_t> calls_until_lucky_call;
};

constexpr Cycle CycleOf(const ConfigRecord& record) {
  switch (DutyOfCall(WrappingAdd(record.TotalCalls, 1), record.LuckyCall)) {
    case CallDuty::kRemoveScreen:
      return {CycleState::kScreenUp, std::nullopt, 1};
    case CallDuty::kWriteScreen:
      return {CycleState::kScreenDue, 1, 2};
    case CallDuty::kCleanUp:
    case CallDuty::kNone:
      break;
  }
  int64_t ahead = int64_t{record.LuckyCall} - record.TotalCalls;
  if (ahead <= 0) return {CycleState::kLuckyCallPassed, std::nullopt, std::nullopt};
  return {CycleState::kCounting, ahead - 1, ahead};
}

}  // namespace vella

#endif  // VELLA_RECORD_CYCLE_H_
