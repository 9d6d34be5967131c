/*
 * Formats an error chain as readable text, with the outermost cause first.
 */
#include "server/error_description.hpp"

#include <fmt/format.h>

namespace numerengine::server {

std::string describe_error(const platform::ErrorChain& error) {
  const std::vector<std::string> causes = error.causes();
  if (causes.empty()) return {};
  std::string text = causes.front();
  if (causes.size() > 1) text += "\n\nCaused by:";
  for (std::size_t i = 1; i < causes.size(); ++i)
    text += fmt::format("\n    {}: {}", i - 1, causes[i]);
  return text;
}

}  // namespace numerengine::server
