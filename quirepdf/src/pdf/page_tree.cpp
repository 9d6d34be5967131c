#include "pdf/page_tree.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

#include <fmt/format.h>

#include "cos/mutate.hpp"
#include "cos/path_lookup.hpp"
#include "pdf/log_targets.hpp"
#include "platform/io_error.hpp"
#include "platform/log.hpp"
#include "platform/request_memory.hpp"
#include "render.hpp"

namespace quirepdf::pdf {
namespace {

// Every node entered so far. A walk enters every page: a bit for each number the file can
// hold costs far less than a set's entry, and a set takes what falls outside.
// The bits grow with the numbers entered, up to 8 MiB: a file that lists one huge number
// costs no more than that.
class EnteredNodes {
 public:
  explicit EnteredNodes(std::uint32_t numbers) : limit_(std::min(numbers, kMaxBits)) {}
  bool contains(cos::Id id) const {
    if (!fits(id)) return others_.contains(id);
    return id.index < bits_.size() && bits_[id.index];
  }
  void insert(cos::Id id) {
    if (!fits(id)) {
      others_.insert(id);
      return;
    }
    if (id.index >= bits_.size())
      bits_.resize(
          std::min<std::size_t>(std::max<std::size_t>(id.index + 1, bits_.size() * 2), limit_));
    bits_[id.index] = true;
  }

 private:
  static constexpr std::uint32_t kMaxBits = 1u << 26;
  bool fits(cos::Id id) const { return id.generation == 0 && id.index < limit_; }
  std::uint32_t limit_;
  std::vector<bool> bits_;
  std::unordered_set<cos::Id> others_;
};

// Nodes of one walk: those on the way from the root, and every node entered so far.
struct NodeGuard {
  std::vector<cos::Id> ancestors;
  EnteredNodes entered;
};

std::unexpected<platform::ErrorChain> malformed(std::string text) {
  LOG_ERROR(kPdfTarget, "{}", text);
  return platform::fail(platform::IoError(platform::IoErrorKind::InvalidData, std::move(text)));
}

std::string optional_debug(const cos::Object* node) {
  return node == nullptr ? std::string("None") : fmt::format("Some({})", node->debug());
}

// Refuses a node that would make the walk loop, repeat a subtree or recurse without bound.
platform::Result<void> check_new_node(const NodeGuard& guard, cos::Id id) {
  if (std::ranges::find(guard.ancestors, id) != guard.ancestors.end())
    return malformed(fmt::format("Page tree node {} is its own ancestor", id.text()));
  if (guard.entered.contains(id))
    return malformed(fmt::format("Page tree node {} appears more than once", id.text()));
  if (guard.ancestors.size() >= kMaxPageTreeDepth)
    return malformed(fmt::format("Page tree is deeper than {} levels", kMaxPageTreeDepth));
  return {};
}

platform::Result<void> walk_node(cos::Document& document, const cos::Object* node, PageStack& stack,
                                 cos::MutateOptions options, const PageVisit& visit,
                                 NodeGuard& guard) {
  const auto id = node != nullptr ? node->as_ref() : std::nullopt;
  if (!id)
    return malformed("Expected page tree node to be indirect reference, not " +
                     optional_debug(node));
  if (auto fresh = check_new_node(guard, *id); !fresh) return fresh;
  // Each node and each page's changes stay in the document until it is saved.
  if (platform::request_memory_exceeded()) return platform::fail(platform::request_memory_error());

  auto loaded = document.get_object(*id);
  if (!loaded) return platform::fail(std::move(loaded.error()));
  cos::Dictionary* dictionary = loaded->as_dictionary();
  if (dictionary == nullptr)
    return malformed("Expected page tree node to be a dictionary, not " +
                     display_rendered(*loaded));

  LOG_TRACE(kPdfTarget, "mutating page node {}", display_rendered(*dictionary));
  guard.ancestors.push_back(*id);
  guard.entered.insert(*id);
  stack.push_back(std::move(*dictionary));

  platform::Result<void> walked;
  // Whatever makes /Kids unusable makes the node a page; that failure says nothing more.
  if (auto kids = cos::lookup<cos::Array>(document, stack.back(), {"Kids"}); !kids) {
    walked = visit(document, stack);
  } else {
    for (const cos::Object& kid : *kids) {
      walked = walk_node(document, &kid, stack, options, visit, guard);
      if (!walked) break;
    }
  }

  cos::Dictionary finished = std::move(stack.back());
  stack.pop_back();
  guard.ancestors.pop_back();
  if (!walked) return walked;
  document.update_object(id->index, id->generation, cos::Object(std::move(finished)), options);
  document.settle_object(*id);
  return {};
}

}  // namespace

platform::Result<void> walk_pages(cos::Document& document, cos::MutateOptions options,
                                  const PageVisit& visit) {
  return document.mutate_trailer({"Root"}, options, [&](cos::Document& d, cos::Object& catalog) {
    return walk_pages_from_root(d, catalog, options, visit);
  });
}

platform::Result<void> walk_pages_from_root(cos::Document& document, cos::Object& catalog,
                                            cos::MutateOptions options, const PageVisit& visit) {
  const cos::Dictionary* dictionary = catalog.as_dictionary();
  if (dictionary == nullptr) {
    LOG_WARN(kPdfTarget, "Expected /Root to be a dictionary, not {}", display_rendered(catalog));
    return platform::fail(
        platform::IoError(platform::IoErrorKind::InvalidData,
                          "Expected /Root to be a dictionary, not " + display_rendered(catalog)));
  }
  const cos::Object* pages = dictionary->get("Pages");
  // The entry is copied: the walk must not hold a pointer into the catalog it may change.
  const std::optional<cos::Object> root_node =
      pages != nullptr ? std::optional<cos::Object>(*pages) : std::nullopt;
  PageStack stack;
  return walk_page_node(document, root_node ? &*root_node : nullptr, stack, options, visit);
}

platform::Result<void> walk_page_node(cos::Document& document, const cos::Object* node,
                                      PageStack& stack, cos::MutateOptions options,
                                      const PageVisit& visit) {
  NodeGuard guard{{}, EnteredNodes(document.next_object_number())};
  return walk_node(document, node, stack, options, visit, guard);
}

}  // namespace quirepdf::pdf
