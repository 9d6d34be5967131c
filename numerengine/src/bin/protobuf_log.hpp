#pragma once
// libprotobuf reports some problems itself (a string field that is not UTF-8, a message that is
// missing a field): those lines go through the engine's log instead of raw to standard error.

namespace numerengine {

// Routes libprotobuf's log lines to the log under the target "google::protobuf". Call once,
// before any message is parsed: libprotobuf's handler is not thread-safe to change.
void route_protobuf_log();

}  // namespace numerengine
