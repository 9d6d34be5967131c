/*
 * The destructor gives an answered engine back to the pool and abandons any other.
 */
#include "pool/engine_loan.hpp"

#include "pool/engine_pool.hpp"

namespace numdesk {

EngineLoan::~EngineLoan() {
  if (answered_)
    pool_.release(id_);
  else
    pool_.abandon(id_);  // never throws
}

}  // namespace numdesk
