#pragma once

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace velmora::testing {

// Sets TZ while it lives and puts the previous zone back.
class ZoneScope final {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* old = ::getenv("TZ")) previous_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ZoneScope() {
    if (previous_) {
      ::setenv("TZ", previous_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace velmora::testing
