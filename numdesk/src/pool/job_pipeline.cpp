/*
 * Completion's two queries both read the stored failure through WithFailure; with no failure they
 * give empty text and false.
 */
#include "pool/job_pipeline.hpp"

#include "pool/engine_pipeline.hpp"
#include "pool/pool_exceptions.hpp"

namespace numdesk {

std::string JobPipeline::Completion::FailureText() const {
  if (!failure) return {};
  return WithFailure(failure,
                     [](const std::exception& error) { return std::string(error.what()); });
}

bool JobPipeline::Completion::EngineLost() const {
  if (!failure) return false;
  return WithFailure(failure, [](const std::exception& error) {
    // Only an IoException, subclasses included, counts as a lost engine.
    return dynamic_cast<const IoException*>(&error) != nullptr;
  });
}

}  // namespace numdesk
