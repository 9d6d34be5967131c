#pragma once
// An object kept as the bytes it is written as, with its references apart so that they can
// still be renumbered. A stamp changes every page and keeps each until the save: a page so
// kept takes a third of the memory of its dictionaries.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "byte_sink.hpp"
#include "cos/object.hpp"

namespace quirepdf::cos {

// Its references and bytes lie in one allocation with it: a million frozen pages cost a
// million allocations rather than three million, and no spare room in any of them.
class FrozenObject {
 public:
  // The object as render() writes it at depth 0.
  static std::unique_ptr<FrozenObject> freeze(const Object& object);

  FrozenObject(const FrozenObject&) = delete;
  FrozenObject& operator=(const FrozenObject&) = delete;
  ~FrozenObject() = default;
  // Frees the one allocation that freeze made.
  static void operator delete(void* frozen) { ::operator delete(frozen); }

  // Writes what render() would have written for the object, with the references as they are now.
  WriteResult write(ByteSink& sink) const;
  // The object read back from those bytes, as an opener of the saved file reads it.
  Object thaw() const;
  bool is_compressible() const { return compressible_; }

  template <class F>
  void for_each_reference(F&& visit) {
    for (Reference& reference : references()) visit(reference.id);
  }

 private:
  struct Reference {
    std::uint32_t at;  // where it goes in the text
    Id id;
  };
  FrozenObject(std::uint32_t reference_count, std::uint32_t text_size, bool compressible)
      : reference_count_(reference_count), text_size_(text_size), compressible_(compressible) {}
  // The references follow the object, the text follows them.
  std::span<Reference> references() {
    return {reinterpret_cast<Reference*>(this + 1), reference_count_};
  }
  std::span<const Reference> references() const {
    return {reinterpret_cast<const Reference*>(this + 1), reference_count_};
  }
  std::string_view text() const {
    return {reinterpret_cast<const char*>(references().data() + reference_count_), text_size_};
  }

  std::uint32_t reference_count_;
  std::uint32_t text_size_;  // the rendered bytes without the references
  bool compressible_;
};

}  // namespace quirepdf::cos
