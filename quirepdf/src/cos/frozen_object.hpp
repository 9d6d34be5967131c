#pragma once
// An object kept as the bytes it is written as, with its references apart so that they can
// still be renumbered. A stamp changes every page and keeps each until the save: a page so
// kept takes a third of the memory of its dictionaries.
#include <cstdint>
#include <string>
#include <vector>

#include "byte_sink.hpp"
#include "cos/object.hpp"

namespace quirepdf::cos {

class FrozenObject {
 public:
  // The object as render() writes it at depth 0.
  static FrozenObject freeze(const Object& object);

  // Writes what render() would have written for the object, with the references as they are now.
  WriteResult write(ByteSink& sink) const;
  // The object read back from those bytes, as an opener of the saved file reads it.
  Object thaw() const;
  bool is_compressible() const { return compressible_; }

  template <class F>
  void for_each_reference(F&& visit) {
    for (Reference& reference : references_) visit(reference.id);
  }

 private:
  struct Reference {
    std::uint32_t at;  // where it goes in `text_`
    Id id;
  };
  std::string text_;  // the rendered bytes without the references
  std::vector<Reference> references_;
  bool compressible_ = false;
};

}  // namespace quirepdf::cos
