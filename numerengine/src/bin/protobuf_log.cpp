/*
 * Hands libprotobuf's log lines to the engine's logger, mapping their levels and trimming their
 * ends.
 */
#include "bin/protobuf_log.hpp"

#include <google/protobuf/stubs/logging.h>

#include <string>
#include <string_view>

#include "platform/log.hpp"

namespace numerengine {
namespace {

constexpr const char* kTarget = "google::protobuf";

// Info and warning keep their rank; every other level, fatal ones included, is logged as an error.
platform::log::Level level_of(google::protobuf::LogLevel level) {
  switch (level) {
    case google::protobuf::LOGLEVEL_INFO: return platform::log::Level::Info;
    case google::protobuf::LOGLEVEL_WARNING: return platform::log::Level::Warn;
    default: return platform::log::Level::Error;
  }
}

void log_protobuf_line(google::protobuf::LogLevel level, const char* filename, int line,
                       const std::string& message) {
  std::string_view text = message;
  while (text.ends_with(' ') || text.ends_with('\n')) text.remove_suffix(1);
  NUMEREL_LOG(level_of(level), kTarget, "{}:{}: {}", filename, line, text);
}

}  // namespace

void route_protobuf_log() { google::protobuf::SetLogHandler(&log_protobuf_line); }

}  // namespace numerengine
