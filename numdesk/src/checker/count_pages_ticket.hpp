#pragma once
// One page count in flight: the engine lent for it and the file it counts.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "pool/engine_loan.hpp"

namespace numdesk {

class CountPagesTicket {
 public:
  CountPagesTicket(EnginePool& pool, std::size_t position, std::uint64_t id)
      : loan_(pool, id), position_(position) {}

  // The file's position in the checker's file sequence.
  std::size_t position() const { return position_; }
  std::uint64_t id() const { return loan_.id(); }
  void SetAnswered() { loan_.SetAnswered(); }

 private:
  EngineLoan loan_;
  std::size_t position_;
};

// The tickets of one count loop, oldest first; the ones left are dropped newest first.
class CountPagesTicketQueue {
 public:
  CountPagesTicketQueue() = default;
  ~CountPagesTicketQueue() {
    while (!tickets_.empty()) tickets_.pop_back();
  }
  CountPagesTicketQueue(const CountPagesTicketQueue&) = delete;
  CountPagesTicketQueue& operator=(const CountPagesTicketQueue&) = delete;

  bool empty() const { return tickets_.empty(); }
  void push_back(std::unique_ptr<CountPagesTicket> ticket) {
    tickets_.push_back(std::move(ticket));
  }
  std::unique_ptr<CountPagesTicket> pop_front() {
    std::unique_ptr<CountPagesTicket> ticket = std::move(tickets_.front());
    tickets_.pop_front();
    return ticket;
  }

 private:
  std::deque<std::unique_ptr<CountPagesTicket>> tickets_;
};

}  // namespace numdesk
