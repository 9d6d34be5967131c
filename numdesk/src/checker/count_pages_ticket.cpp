/*
 * A ticket's end releases its answered engine, or abandons an unanswered one.
 */
#include "checker/count_pages_ticket.hpp"

#include "pool/engine_pool.hpp"

namespace numdesk {

CountPagesTicket::~CountPagesTicket() {
  if (answered_)
    pool_.release(id_);
  else
    pool_.abandon(id_);
}

}  // namespace numdesk
