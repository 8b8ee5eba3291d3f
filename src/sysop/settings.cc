#include "sysop/settings.h"

#include <charconv>

#include "host/letter_case.h"
#include "sysop/usage_error.h"
#include "text/cp437.h"
#include "text/escape.h"

namespace vella::sysop {

struct SettingField {
  std::string_view name;
  size_t width;  // 0: a number
  void (*store_text)(ConfigRecord&, std::string_view);
  void (*store_number)(ConfigRecord&, int32_t);
  bool upper_case = false;  // bottom lines, as the menu stores them
};

namespace {

template <size_t K>
void StoreBottomLine(ConfigRecord& record, std::string_view text) {
  record.BottomLines[K] = text;
}

constexpr SettingField kFields[] = {
    {"bbs-name", 40, [](ConfigRecord& r, std::string_view t) { r.BbsName = t; }, nullptr},
    {"sysop-name", 40, [](ConfigRecord& r, std::string_view t) { r.SysopName = t; }, nullptr},
    {"total-calls", 0, nullptr, [](ConfigRecord& r, int32_t n) { r.TotalCalls = n; }},
    {"lucky-call", 0, nullptr, [](ConfigRecord& r, int32_t n) { r.LuckyCall = n; }},
    {"display-dir", 40, [](ConfigRecord& r, std::string_view t) { r.DisplayDir = t; }, nullptr},
    {"hello-name", 8, [](ConfigRecord& r, std::string_view t) { r.HelloName = t; }, nullptr},
    {"bottom-line-1", kBottomLineSize, StoreBottomLine<0>, nullptr, true},
    {"bottom-line-2", kBottomLineSize, StoreBottomLine<1>, nullptr, true},
    {"bottom-line-3", kBottomLineSize, StoreBottomLine<2>, nullptr, true},
    {"bottom-line-4", kBottomLineSize, StoreBottomLine<3>, nullptr, true},
    {"bottom-line-5", kBottomLineSize, StoreBottomLine<4>, nullptr, true},
    {"bottom-line-6", kBottomLineSize, StoreBottomLine<5>, nullptr, true},
};
static_assert(std::size(kFields) == 6 + kBottomLineCount);

const SettingField* FindField(std::string_view name) {
  for (const SettingField& field : kFields) {
    if (field.name == name) return &field;
  }
  return nullptr;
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
    const SettingField* field = FindField(name);
    if (field == nullptr) throw UsageError("no setting is named " + VisibleHost(name));
    Change change{field, {}, 0};
    if (field->width == 0) {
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
    if (change.field->width == 0) {
      change.field->store_number(record, change.number);
    } else {
      change.field->store_text(record, change.text);
    }
  }
}

std::vector<std::string> SettingNames() {
  std::vector<std::string> names;
  for (const SettingField& field : kFields) names.emplace_back(field.name);
  return names;
}

}  // namespace vella::sysop
