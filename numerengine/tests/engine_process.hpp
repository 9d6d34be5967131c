#pragma once
// The engine's own messages over the shared test client of support/engine_client.hpp, and an
// engine serving one test as its client.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine_client.hpp"
#include "server/numerel.pb.h"

namespace numerengine::testing {

// Sends the request and reads one response.
numerel::ResponseWrapper exchange(platform::LocalStream& stream,
                                  const numerel::RequestWrapper& request);
numerel::RequestWrapper count_request(const std::filesystem::path& path, const std::string& id);
// "/nmv/stamp" of the first `pages` pages of `file`, each numbered `prefix` and its page number
// in `digits` digits, Helvetica 11 at the bottom right, 10 points from the edges.
numerel::RequestWrapper numbered_stamp(const std::filesystem::path& file, const std::string& prefix,
                                       int pages, int digits);

// One engine serving one client: started in `dir` (made when missing; its socket and output
// files go there) with `environment` added to the test's own, by `launcher` (strace) when one
// is given. It ends when its client goes: `stop`, or the end of this object.
class EngineSession {
 public:
  using Environment = std::map<std::string, std::optional<std::string>>;

  EngineSession(const std::filesystem::path& dir, const Environment& environment,
                const std::vector<std::string>& launcher = {});
  ~EngineSession() { stop(); }
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;

  bool connected() const { return stream_.has_value(); }
  // The engine's own process: the launcher's child when it has one; -1 once it has ended.
  pid_t pid() const;
  // What the engine has logged so far.
  std::string log() const { return engine_.standard_output(); }

  numerel::ResponseWrapper send(const numerel::RequestWrapper& request);
  // The request of `uri`, filled in by `fill`.
  numerel::ResponseWrapper send(const std::string& uri,
                                const std::function<void(numerel::RequestWrapper&)>& fill);
  // Sends the request and does not wait for its answer.
  void start(const numerel::RequestWrapper& request);
  // Sends the requests in one write: the engine finds each one there once it has read the one
  // before.
  void start_together(const std::vector<numerel::RequestWrapper>& requests);
  // The answer to the oldest request that `start` sent and that has not been answered; an
  // empty one when the engine closed its socket instead.
  numerel::ResponseWrapper receive();
  numerel::ResponseWrapper save(const std::optional<std::filesystem::path>& new_path = {});
  numerel::ResponseWrapper undo(const std::filesystem::path& file);
  numerel::ResponseWrapper count(const std::filesystem::path& file);
  // Sends a save and tells whether the engine closed its socket instead of replying.
  bool save_goes_unanswered();

  // The client goes, and the engine ends with it.
  void stop(std::chrono::seconds limit = std::chrono::seconds(30));
  // The engine is killed in the middle of whatever it does.
  void kill();

 private:
  bool launched_;
  EngineProcess engine_;
  std::optional<platform::LocalStream> stream_;
};

// The environment of an engine that a test may start under strace: its folders (journals among
// them) in `data`, warnings logged, and no leak check at its end, which stops the program with
// ptrace as strace does.
EngineSession::Environment traced_engine_environment(const std::filesystem::path& data);

}  // namespace numerengine::testing
