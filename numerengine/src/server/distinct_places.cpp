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

}  // namespace

std::uint64_t distinct_places(const cos::XrefSections& sections, std::uint64_t enough) {
  std::uint64_t listed = 0;
  visit_places(sections, [&](std::uint64_t) { ++listed; });
  if (listed == 0) return 0;
  const std::uint64_t passes = (listed + kPlacesPerPass - 1) / kPlacesPerPass;
  const std::uint64_t seed = std::random_device{}() * 0x100000001ULL ^ std::random_device{}();

  std::uint64_t distinct = 0;
  std::vector<std::uint64_t> keys;
  for (std::uint64_t pass = 0; pass < passes && distinct < enough; ++pass) {
    keys.clear();
    bool overflowed = false;
    visit_places(sections, [&](std::uint64_t key) {
      if (overflowed || (passes > 1 && mix(key, seed) % passes != pass)) return;
      keys.push_back(key);
      if (keys.size() < 2 * kPlacesPerPass) return;
      sort_unique(keys);
      // More distinct places in one pass than its share: the seed could only be that unlucky
      // by chance. The places counted so far are a lower bound, which only refuses more.
      overflowed = keys.size() >= kPlacesPerPass * 3 / 2;
    });
    sort_unique(keys);
    distinct += keys.size();
  }
  return distinct;
}

}  // namespace numerengine::server
