/*
 * Renders an error chain whose contexts are stored innermost first, with the last one added as the
 * outermost text above a root error.
 */
#include "platform/error_chain.hpp"

#include <fmt/format.h>

namespace platform {

std::string MessageError::debug() const { return fmt::format("\"{}\"", message); }

std::vector<std::string> ErrorChain::causes() const {
  std::vector<std::string> texts(contexts_.rbegin(), contexts_.rend());
  texts.push_back(root_->text());
  return texts;
}

std::string ErrorChain::text() const {
  return contexts_.empty() ? root_->text() : contexts_.back();
}

std::string ErrorChain::debug() const {
  if (contexts_.empty()) return root_->debug();
  std::string out = contexts_.back() + "\n\nCaused by:";
  // Starts one past rbegin because the outermost context already heads the output; the early
  // return leaves at least one context here.
  for (auto it = contexts_.rbegin() + 1; it != contexts_.rend(); ++it) out += "\n    " + *it;
  out += "\n    " + root_->debug();
  return out;
}

}  // namespace platform
