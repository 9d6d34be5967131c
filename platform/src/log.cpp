/*
 * Writes log lines to standard output through one shared spdlog logger, with the level threshold
 * kept in an atomic that init_from_environment sets from kLevelVariable. For as long as a Capture
 * object lives, it diverts every line into its own list instead. Captures nest: each restores the
 * previous capture and threshold when destroyed, so they must end in the reverse order of their
 * creation.
 */
#include "platform/log.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <mutex>

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "platform/utf8.hpp"

namespace platform::log {
namespace {

std::atomic<Level> g_max_level{Level::Trace};
std::mutex g_capture_mutex;
Capture* g_capture = nullptr;

spdlog::logger& output() {
  // The logger is built once, on first use, through static local initialisation. Flushing from
  // trace level up flushes after every line.
  static auto logger = [] {
    auto made = std::make_shared<spdlog::logger>("numerel",
                                                 std::make_shared<spdlog::sinks::stdout_sink_mt>());
    made->set_pattern("%Y-%m-%dT%H:%M:%S.%f%z %v");
    made->set_level(spdlog::level::trace);
    made->flush_on(spdlog::level::trace);
    return made;
  }();
  return *logger;
}

}  // namespace

Level level_from_text(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "error") return Level::Error;
  if (lower == "warn") return Level::Warn;
  if (lower == "info") return Level::Info;
  if (lower == "debug") return Level::Debug;
  // Any other text, including the empty text of an unset variable, gives Trace.
  return Level::Trace;
}

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Off: return "OFF";
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  return "TRACE";
}

Level max_level() noexcept { return g_max_level.load(std::memory_order_relaxed); }
void set_max_level(Level level) noexcept { g_max_level.store(level, std::memory_order_relaxed); }

void init_from_environment() {
  const char* value = std::getenv(kLevelVariable);
  set_max_level(level_from_text(value == nullptr ? "" : value));
}

void write(Level level, std::string_view target, std::string_view message) {
  // A log line is text: a file name that is not UTF-8 shows as its display text.
  // Valid text, the usual case, is written as it stands, without a copy.
  const std::string repaired = is_valid_utf8(message) ? std::string() : utf8_lossy(message);
  // An empty repaired string means the message was valid and is used as it stands.
  const std::string_view text = repaired.empty() ? message : std::string_view(repaired);
  {
    // Holding the lock also keeps a Capture from unlinking itself while a line is being added to
    // it.
    std::lock_guard lock(g_capture_mutex);
    if (g_capture != nullptr) {
      g_capture->lines_.push_back({level, std::string(target), std::string(text)});
      return;
    }
  }
  // Every line goes out at spdlog's info level; the real level is written as text, padded to five
  // characters.
  output().log(spdlog::level::info, "{:<5} [{}] {}", level_name(level), target, text);
}

Capture::Capture(Level level) : previous_level_(max_level()) {
  std::lock_guard lock(g_capture_mutex);
  previous_ = g_capture;
  g_capture = this;
  set_max_level(level);
}

Capture::~Capture() {
  std::lock_guard lock(g_capture_mutex);
  g_capture = previous_;
  set_max_level(previous_level_);
}

std::vector<std::string> Capture::messages(Level level, std::string_view target) const {
  std::vector<std::string> found;
  for (const auto& line : lines_)
    if (line.level == level && line.target == target) found.push_back(line.message);
  return found;
}

std::vector<std::string> Capture::messages(Level level) const {
  std::vector<std::string> found;
  for (const auto& line : lines_)
    if (line.level == level) found.push_back(line.message);
  return found;
}

}  // namespace platform::log
