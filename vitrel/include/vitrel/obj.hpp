#pragma once
// The common base of every PDF object kind.
#include <iosfwd>

#include "vitrel/refcptr.hpp"

namespace Cos {

class Obj : public RefCountBase {
 public:
  // A short text form of the object for error messages: a literal's token text, "5 0 R"
  // for a reference, containers with their contents.
  virtual void WriteDebug(std::ostream& out) const = 0;
};

}  // namespace Cos
