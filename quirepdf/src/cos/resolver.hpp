#pragma once
// How the library reaches the object that a reference names.
#include <optional>

#include "cos/object.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::cos {

// A value that is either lent by the caller or owned (a resolved reference's target).
class MaybeBorrowed {
 public:
  static MaybeBorrowed lent(const Object& value) { return MaybeBorrowed(std::nullopt, &value); }
  static MaybeBorrowed owned(Object value) { return MaybeBorrowed(std::move(value), nullptr); }
  MaybeBorrowed(MaybeBorrowed&& other) noexcept
      : owned_(std::move(other.owned_)), lent_(other.lent_) {}
  MaybeBorrowed(const MaybeBorrowed&) = delete;
  MaybeBorrowed& operator=(const MaybeBorrowed&) = delete;
  MaybeBorrowed& operator=(MaybeBorrowed&&) = delete;
  ~MaybeBorrowed() = default;

  const Object& get() const { return lent_ != nullptr ? *lent_ : *owned_; }
  const Object& operator*() const { return get(); }
  const Object* operator->() const { return &get(); }
  bool is_owned() const { return lent_ == nullptr; }

 private:
  MaybeBorrowed(std::optional<Object> owned, const Object* lent)
      : owned_(std::move(owned)), lent_(lent) {}
  std::optional<Object> owned_;
  const Object* lent_;
};

class ObjectResolver {
 public:
  virtual ~ObjectResolver() = default;
  // A copy of the object; null for an object that the file does not have.
  virtual platform::Result<Object> get_object(Id id) = 0;

  // A reference gives a copy of its target; any other value comes back unchanged.
  platform::Result<Object> resolve(Object value) {
    if (auto id = value.as_ref()) return get_object(*id);
    return value;
  }
  // A reference gives an owned copy of its target; any other value is lent back.
  platform::Result<MaybeBorrowed> resolve_borrowed(const Object& value) {
    if (auto id = value.as_ref()) {
      auto target = get_object(*id);
      if (!target) return std::unexpected(std::move(target.error()));
      return MaybeBorrowed::owned(std::move(*target));
    }
    return MaybeBorrowed::lent(value);
  }
};

// Used while no object can be loaded yet: every reference reads as null.
class NullResolver final : public ObjectResolver {
 public:
  platform::Result<Object> get_object(Id) override { return Object(); }
};

}  // namespace quirepdf::cos
