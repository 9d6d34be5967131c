#pragma once
// A job's engines in the test's hands, for the shared loop and the stamp run's stages without
// engines or threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <ranges>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pool/job_pipeline.hpp"
#include "pool/pool_exceptions.hpp"

namespace numdesk_test {

// Engines in the test's hands: every request that leaves is recorded, a write fails when the
// test says so, and a wait answers every request owed at its start, in the order the test
// chooses.
class FakePipeline final : public numdesk::JobPipeline {
 public:
  struct Sent {
    std::size_t key;
    numerel::RequestWrapper request;
  };
  using Answer = std::function<Completion(std::size_t key, const numerel::RequestWrapper&)>;
  enum class Order { kListOrder, kLastFirst, kOnePerWait };

  FakePipeline(int engines, Order order, Answer answer)
      : idle_(engines), order_(order), answer_(std::move(answer)) {}

  bool Lend(std::size_t key) override {
    if (idle_ == 0) return false;
    --idle_;
    loans_[key] = false;
    return true;
  }
  bool IsLent(std::size_t key) const override { return loans_.contains(key); }
  void Send(std::size_t key, const numdesk::FramedRequest& framed,
            numdesk::WriteRetry retry) override {
    const numerel::RequestWrapper request = framed.Decode();
    // A save must reach the engine that holds its stamp; any other request may go elsewhere.
    EXPECT_EQ(retry, request.uri() == "/nmv/save" ? numdesk::WriteRetry::kNone
                                                  : numdesk::WriteRetry::kOnce)
        << request.uri();
    if (fails_to_send && fails_to_send(key, request)) {
      // A write that fails for good ends the loan, its engine replaced, and throws.
      loans_.erase(key);
      ++idle_;
      throw numdesk::IoException("The pipe broke.", 0);
    }
    loans_.at(key) = true;
    sent.push_back({key, request});
  }
  void Release(std::size_t key) override {
    if (IsOwing(key)) ++given_up;
    idle_ += static_cast<int>(loans_.erase(key));
  }
  void Abandon(std::size_t key) override { Release(key); }
  void ReleaseAll() override {
    while (!loans_.empty()) Release(loans_.begin()->first);
  }
  std::size_t Owing() const override {
    return static_cast<std::size_t>(std::ranges::count(loans_ | std::views::values, true));
  }
  bool IsOwing(std::size_t key) const override { return loans_.contains(key) && loans_.at(key); }
  // Every completion is made before any is taken, as a real wait does.
  std::vector<Completion> Wait(std::chrono::milliseconds) override {
    if (++waits > 1000) throw std::logic_error("the run never ends");
    if (waits <= silent_waits) return {};
    std::vector<Completion> done;
    for (std::size_t key : OwingInOrder()) {
      loans_.at(key) = false;
      done.push_back(answer_(key, LastSent(key)));
      done.back().key = key;
      if (done.back().failure) Release(key);
    }
    return done;
  }
  void Drain() override { draining_ = true; }
  bool draining() const override { return draining_; }

  // The requests sent for `key`, by uri.
  std::vector<std::string> Uris(std::size_t key) const {
    std::vector<std::string> uris;
    for (const Sent& each : sent)
      if (each.key == key) uris.push_back(each.request.uri());
    return uris;
  }
  const numerel::RequestWrapper& LastSent(std::size_t key, std::string_view uri = {}) const {
    const auto last = std::ranges::find_if(sent | std::views::reverse, [&](const Sent& each) {
      return each.key == key && (uri.empty() || each.request.uri() == uri);
    });
    if (last == (sent | std::views::reverse).end()) throw std::logic_error("nothing was sent");
    return last->request;
  }
  bool AllLoansEnded() const { return loans_.empty(); }
  int idle() const { return idle_; }

  std::vector<Sent> sent;
  int waits = 0;
  int silent_waits = 0;  // the first waits answer nothing
  int given_up = 0;      // engines whose loan ended while they owed a reply
  // Whether the write of a request fails for good.
  std::function<bool(std::size_t key, const numerel::RequestWrapper&)> fails_to_send;

 private:
  std::vector<std::size_t> OwingInOrder() const {
    std::vector<std::size_t> owing;
    for (const auto& [key, owes] : loans_)
      if (owes) owing.push_back(key);
    if (order_ == Order::kLastFirst) std::ranges::reverse(owing);
    if (order_ == Order::kOnePerWait && owing.size() > 1) owing = {owing.back()};
    return owing;
  }

  std::map<std::size_t, bool> loans_;  // key: whether its engine owes a reply
  int idle_;
  Order order_;
  Answer answer_;
  bool draining_ = false;
};

}  // namespace numdesk_test
