/*
 * Keeps settings as a map from name to value and answers lookups from that copy, so later changes
 * to the process environment do not show in it.
 */
#include "platform/environment.h"

#include <algorithm>
#include <cctype>

extern char** environ;

namespace zeb {

Environment Environment::FromProcess() {
  Environment env;
  for (char** p = environ; p && *p; ++p) {
    std::string entry(*p);
    auto eq = entry.find('=');
    if (eq == std::string::npos) continue;
    // Splits at the first "=", so A=B=C stores B=C under A; a repeated name keeps its last value.
    env.values_[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  return env;
}

std::optional<std::string> Environment::Get(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::string Environment::GetOr(const std::string& name, const std::string& fallback) const {
  auto v = Get(name);
  return v ? *v : fallback;
}

bool Environment::IsOff(const std::string& name) const {
  auto v = Get(name);
  // An unset variable does not count as off, and neither does an empty one.
  if (!v) return false;
  std::string s = *v;
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s == "0" || s == "off" || s == "no" || s == "false";
}

}  // namespace zeb
