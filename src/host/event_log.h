// The sysop's event log: when the board's VELLAMORINTH_LOG names a file, the
// few things a sysop wants to know afterwards (the winning screen written or
// removed, a failure and its cause) are appended to it, one line each.
#ifndef VELLA_HOST_EVENT_LOG_H_
#define VELLA_HOST_EVENT_LOG_H_

#include <sys/types.h>
#include <time.h>

#include <optional>
#include <string>
#include <string_view>

namespace vella::host {

// The local time as the log and the winners' history give it:
// 2025-06-01T14:03:07+02:00.
std::string LocalTimeStamp(time_t when);

// "<local time, ISO 8601> vellamorinth[<pid>]: <event>" and a newline. Every
// byte of `event` outside printable ASCII (a newline in a record's text, a C1
// control, any code page 437 letter) is shown as \xNN, so an event is always
// one line and nothing in it acts on a terminal that shows the log.
std::string EventLine(std::string_view event, time_t when, pid_t pid);

// Appends the event's line to the log with one write on a descriptor opened
// for appending, so lines from runs on several nodes never mix. Without the
// setting, or when the log is not a regular file this user can write,
// nothing happens: the log never changes what the run does.
void LogEvent(std::string_view event);

// Why a run could not append to the log `name` as LogEvent opens it, found
// without writing to it or making it: none when it can.
std::optional<std::string> LogProblem(const std::string& name);

}  // namespace vella::host

#endif  // VELLA_HOST_EVENT_LOG_H_
