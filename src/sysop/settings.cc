#include "sysop/settings.h"

#include <charconv>

#include "host/letter_case.h"
#include "sysop/usage_error.h"
#include "text/cp437.h"
#include "text/escape.h"

namespace vella::sysop {
namespace {

struct Found {
  const RecordField* field = nullptr;
  size_t index = 0;
};

Found FindField(std::string_view name) {
  for (const RecordField& field : kRecordFields) {
    for (size_t k = 0; k < field.count; ++k) {
      if (field.Setting(k) == name) return {&field, k};
    }
  }
  return {};
}

}  // namespace

std::vector<Change> ParseSettings(std::span<const std::string> arguments,
                                  std::vector<std::string>& warnings) {
  if (arguments.empty()) throw UsageError("set needs at least one NAME=VALUE");
  std::vector<Change> changes;
  for (const std::string& argument : arguments) {
    size_t equals = argument.find('=');
    if (equals == std::string::npos) throw UsageError("not NAME=VALUE: " + VisibleHost(argument));
    std::string_view name = std::string_view(argument).substr(0, equals);
    std::string_view value = std::string_view(argument).substr(equals + 1);
    auto [field, index] = FindField(name);
    if (field == nullptr) throw UsageError("no setting is named " + VisibleHost(name));
    Change change{field, index, {}, 0};
    if (field->kind == FieldKind::kNumber) {
      auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), change.number);
      if (value.empty() || error != std::errc() || end != value.data() + value.size())
        throw UsageError(std::string(name) + " takes a whole number from -2147483648 to " +
                         "2147483647, not " + VisibleHost(value));
    } else {
      if (!Utf8ToCp437(value, change.text))
        throw UsageError(std::string(name) + ": " + VisibleHost(value) +
                         " holds a control character or one code page 437 lacks");
      if (change.text.size() > field->width) {
        warnings.push_back(std::string(name) + ": cut to " + std::to_string(field->width) +
                           " characters; dropped: \"" +
                           VisibleCp437(change.text.substr(field->width)) + "\"");
        change.text.resize(field->width);
      }
      if (field->upper_case) change.text = host::UpperAtoZ(change.text);
    }
    changes.push_back(std::move(change));
  }
  return changes;
}

void ApplyChanges(const std::vector<Change>& changes, ConfigRecord& record) {
  for (const Change& change : changes) {
    if (change.field->kind == FieldKind::kNumber) {
      record.*change.field->number = change.number;
    } else {
      AssignFixed(change.field->text(record, change.index), change.text);
    }
  }
}

}  // namespace vella::sysop
