#pragma once
// Guards a walk that follows references whose targets are references again: a chain that
// comes back to an object already on it, or that runs on too long, ends in an error instead
// of looping.
#include <cstddef>
#include <vector>

#include "cos/id.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::cos {

class ReferenceChain {
 public:
  // Longer chains do not occur in real files; a resolver that keeps inventing new references
  // stops here.
  static constexpr std::size_t kMaxLinks = 64;

  // Records the next link; fails with an InvalidData error when the chain repeats an object or
  // grows beyond kMaxLinks.
  platform::Result<void> follow(Id id);

 private:
  std::vector<Id> links_;
};

}  // namespace quirepdf::cos
