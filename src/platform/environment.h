// The settings the program reads from its environment.
//
// Only the program's main() reads the process environment; everything else
// receives an Environment, so a test can give each program its own.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace zeb {

class Environment {
 public:
  Environment() = default;
  // A copy of the process environment (used by main() only).
  static Environment FromProcess();

  std::optional<std::string> Get(const std::string& name) const;
  std::string GetOr(const std::string& name, const std::string& fallback) const;
  // True when the variable is set to 0, off, no or false (any case).
  bool IsOff(const std::string& name) const;
  void Set(const std::string& name, const std::string& value) { values_[name] = value; }
  void Unset(const std::string& name) { values_.erase(name); }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace zeb
