// Small text helpers the installer's platform pieces share: blanks trimmed
// and names compared the way INI files and scripts compare them (ASCII
// letters without regard to case, every other byte as it is).
#pragma once

#include <string_view>

namespace orv {

// Without the blanks and tabs at either end.
inline std::string_view trim_blanks(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

inline bool ends_with_name(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && same_name(s.substr(s.size() - tail.size()), tail);
}

}  // namespace orv
