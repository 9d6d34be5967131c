#pragma once
// The loan of one engine from the pool, ended when the loan goes: an answered engine goes back
// to the pool; one whose reply was never taken may still hold a half-done request and an unread
// reply, so it is closed and replaced.
#include <cstdint>

namespace numdesk {

class EnginePool;

class EngineLoan {
 public:
  EngineLoan(EnginePool& pool, std::uint64_t id) : pool_(pool), id_(id) {}
  ~EngineLoan();
  EngineLoan(const EngineLoan&) = delete;
  EngineLoan& operator=(const EngineLoan&) = delete;

  std::uint64_t id() const { return id_; }
  bool answered() const { return answered_; }
  // Whether the engine has nothing left of this loan's requests: set once a reply was read in
  // full, cleared when a request goes out.
  void SetAnswered(bool answered = true) { answered_ = answered; }

 private:
  EnginePool& pool_;
  std::uint64_t id_;
  bool answered_ = false;
};

}  // namespace numdesk
