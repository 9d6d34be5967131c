#pragma once
// Leveled logging with one target per module path ("quirepdf::cos::name"). Lines go to standard
// output with a local timestamp, the level and the target. The LOG_* macros format their text
// only when the level is enabled.
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace platform::log {

enum class Level { Off = 0, Error, Warn, Info, Debug, Trace };

// The environment variable that sets the level of the engine's log.
inline constexpr const char* kLevelVariable = "NUMERENGINE_LOG";

// "error", "warn", "info", "debug" or "trace" in any case; anything else gives Trace.
Level level_from_text(std::string_view text);
std::string_view level_name(Level level);

Level max_level() noexcept;
void set_max_level(Level level) noexcept;
// Sets the level from kLevelVariable; the default is Trace.
void init_from_environment();

inline bool enabled(Level level) noexcept {
  return static_cast<int>(level) <= static_cast<int>(max_level());
}

void write(Level level, std::string_view target, std::string_view message);

// While alive, records every line instead of printing it, and admits every level up to
// `level`. For tests, which check exact log texts.
class Capture {
 public:
  struct Line {
    Level level;
    std::string target;
    std::string message;
  };

  explicit Capture(Level level = Level::Trace);
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  const std::vector<Line>& lines() const { return lines_; }
  // The messages logged at `level` under `target`, in order.
  std::vector<std::string> messages(Level level, std::string_view target) const;
  // The messages logged at `level` under any target.
  std::vector<std::string> messages(Level level) const;
  void clear() { lines_.clear(); }

 private:
  friend void write(Level, std::string_view, std::string_view);
  std::vector<Line> lines_;
  Capture* previous_;
  Level previous_level_;
};

}  // namespace platform::log

#define NUMEREL_LOG(level, target, ...)                                  \
  do {                                                                   \
    if (::platform::log::enabled(level))                                 \
      ::platform::log::write(level, target, ::fmt::format(__VA_ARGS__)); \
  } while (false)

#define LOG_ERROR(target, ...) NUMEREL_LOG(::platform::log::Level::Error, target, __VA_ARGS__)
#define LOG_WARN(target, ...) NUMEREL_LOG(::platform::log::Level::Warn, target, __VA_ARGS__)
#define LOG_INFO(target, ...) NUMEREL_LOG(::platform::log::Level::Info, target, __VA_ARGS__)
#define LOG_DEBUG(target, ...) NUMEREL_LOG(::platform::log::Level::Debug, target, __VA_ARGS__)
#define LOG_TRACE(target, ...) NUMEREL_LOG(::platform::log::Level::Trace, target, __VA_ARGS__)
