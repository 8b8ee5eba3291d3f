#include "host/terminal_family.h"

namespace vella::host {

TerminalFamily FamilyOfTerm(std::string_view term) {
  for (const TerminalFamilyRow& row : kTerminalFamilies) {
    for (std::string_view name : row.terms) {
      if (name.empty()) continue;
      if (name.back() == '*' ? term.starts_with(name.substr(0, name.size() - 1)) : term == name)
        return row.family;
    }
  }
  return TerminalFamily::kXterm;
}

}  // namespace vella::host
