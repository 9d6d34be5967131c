#include "server/distinct_places.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace numerengine::server {
namespace {

namespace cos = quirepdf::cos;

// A pass's share of the places: it holds at most twice as many keys (64 MiB) at once.
constexpr std::uint64_t kPlacesPerPass = std::uint64_t{4} << 20;

// One key per place: an offset, or (with the top bit set) an object stream and an index.
std::optional<std::uint64_t> place_key(const cos::XrefEntry& entry) {
  if (const auto* offset = entry.offset()) return offset->offset & ~(std::uint64_t{1} << 63);
  if (const auto* compressed = entry.compressed())
    return (std::uint64_t{1} << 63) | (std::uint64_t{compressed->stream_number} << 32) |
           compressed->index;
  return std::nullopt;
}

// Spreads keys over the passes; seeded afresh for each count, so that no file can crowd its
// entries into one pass.
std::uint64_t mix(std::uint64_t key, std::uint64_t seed) {
  std::uint64_t z = key + seed + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

void visit_places(const cos::XrefSections& sections,
                  const std::function<void(std::uint64_t)>& visit) {
  for (const auto& section : sections)
    section->visit_listed([&](std::uint32_t, const cos::XrefEntry& entry) {
      if (const auto key = place_key(entry)) visit(*key);
      return true;
    });
}

void sort_unique(std::vector<std::uint64_t>& keys) {
  std::ranges::sort(keys);
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

// Counts the places of one pass (all of them when `passes` is 1); false when the pass holds
// more distinct places than its share.
bool count_pass(const cos::XrefSections& sections, std::uint64_t pass, std::uint64_t passes,
                std::uint64_t seed, std::vector<std::uint64_t>& keys, std::uint64_t& distinct) {
  keys.clear();
  bool overflowed = false;
  visit_places(sections, [&](std::uint64_t key) {
    if (overflowed || (passes > 1 && mix(key, seed) % passes != pass)) return;
    keys.push_back(key);
    if (keys.size() < 2 * kPlacesPerPass) return;
    sort_unique(keys);
    overflowed = keys.size() >= kPlacesPerPass * 3 / 2;
  });
  sort_unique(keys);
  distinct += keys.size();
  return !overflowed;
}

}  // namespace

std::uint64_t distinct_places(const cos::XrefSections& sections, std::uint64_t enough) {
  // Most files, and files that list one place many times, are counted in one pass.
  std::vector<std::uint64_t> keys;
  std::uint64_t distinct = 0;
  if (count_pass(sections, 0, 1, 0, keys, distinct)) return distinct;

  std::uint64_t listed = 0;
  visit_places(sections, [&](std::uint64_t) { ++listed; });
  const std::uint64_t passes = (listed + kPlacesPerPass - 1) / kPlacesPerPass;
  const std::uint64_t seed = std::random_device{}() * 0x100000001ULL ^ std::random_device{}();
  distinct = 0;
  // A pass that holds more than its share could only be that unlucky by chance; the places
  // counted are then a lower bound, which only refuses more.
  for (std::uint64_t pass = 0; pass < passes && distinct < enough; ++pass)
    count_pass(sections, pass, passes, seed, keys, distinct);
  return distinct;
}

}  // namespace numerengine::server
