#pragma once
// An ObjectResolver over objects written in PDF syntax, for tests of code that follows
// references.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cos/resolver.hpp"
#include "parse_helpers.hpp"

namespace quirepdf::testing {

// The one object of the syntax; unlike parse_one, "4 0 R" gives a reference.
inline cos::Object parse_single(std::string_view syntax) {
  cos::SliceReader reader(syntax);
  ParseState state(reader, "t");
  auto objects = cos::parse_objects(state);
  EXPECT_TRUE(objects && objects->size() == 1) << syntax;
  if (!objects || objects->size() != 1) return cos::Object();
  return std::move((*objects)[0]);
}

class FakeStore final : public cos::ObjectResolver {
 public:
  // Object `number` (generation 0) reads as the given syntax.
  FakeStore& add(std::uint32_t number, std::string_view syntax) {
    objects_[cos::Id{number, 0}] = parse_single(syntax);
    return *this;
  }
  FakeStore& add(std::uint32_t number, cos::Object object) {
    objects_[cos::Id{number, 0}] = std::move(object);
    return *this;
  }
  // Every fetch of `number` fails with this error.
  FakeStore& fail_on(std::uint32_t number, platform::IoError error) {
    failures_.emplace(cos::Id{number, 0}, std::move(error));
    return *this;
  }

  platform::Result<cos::Object> get_object(cos::Id id) override {
    fetched_.push_back(id);
    if (auto failure = failures_.find(id); failure != failures_.end())
      return platform::fail(failure->second);
    auto found = objects_.find(id);
    return found == objects_.end() ? cos::Object() : found->second;
  }
  const std::vector<cos::Id>& fetched() const { return fetched_; }

 private:
  std::map<cos::Id, cos::Object> objects_;
  std::map<cos::Id, platform::IoError> failures_;
  std::vector<cos::Id> fetched_;
};

inline cos::Dictionary parse_dictionary(std::string_view syntax) {
  cos::Object object = parse_single(syntax);
  EXPECT_NE(object.as_dictionary(), nullptr) << syntax;
  return object.as_dictionary() != nullptr ? std::move(*object.as_dictionary()) : cos::Dictionary();
}

}  // namespace quirepdf::testing
