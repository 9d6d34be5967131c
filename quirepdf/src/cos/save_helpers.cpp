/*
 * Builds the random names of temporary save files and provides small path helpers. MersenneTwister
 * draws from a per-thread engine. UniformBits adapts any RandomGenerator to the standard
 * distributions, so random_string can pick evenly from 36 characters, and sibling_temp_path puts
 * ten of them into a file name next to the original. The remaining functions read a path's name,
 * extension and display text.
 */
#include <algorithm>
#include <cctype>
#include <random>

#include "cos/save.hpp"

#include "platform/utf8.hpp"
#include "cos/text_string.hpp"

namespace quirepdf::cos {
namespace {

constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";

// Draws from the thread's own generator. It is seeded once a thread, from the system's
// random source: asking that source costs a save several microseconds each time.
class MersenneTwister final : public RandomGenerator {
 public:
  std::uint32_t next_u32() override { return static_cast<std::uint32_t>(engine()()); }

 private:
  static std::mt19937& engine() {
    // Built once per thread on first use; later calls in the same thread reuse it.
    thread_local std::mt19937 engine = [] {
      std::random_device source;
      // Eight draws mixed through seed_seq fill more of the engine's state than a single 32-bit
      // draw would.
      std::seed_seq seed{source(), source(), source(), source(),
                         source(), source(), source(), source()};
      return std::mt19937(seed);
    }();
    return engine;
  }
};

// Lets standard distributions draw from a RandomGenerator.
struct UniformBits {
  using result_type = std::uint32_t;
  RandomGenerator& rng;
  static constexpr result_type min() { return 0; }
  // min and max span all 32-bit values, telling the distribution that each call yields 32 random
  // bits.
  static constexpr result_type max() { return UINT32_MAX; }
  result_type operator()() { return rng.next_u32(); }
};

}  // namespace

std::unique_ptr<RandomGenerator> boxed_thread_rng() { return std::make_unique<MersenneTwister>(); }

std::string random_string(RandomGenerator& rng, std::size_t n) {
  UniformBits bits{rng};
  // Bounds are inclusive, 0 to 35, so every character of the alphabet can be drawn.
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(kAlphabet[pick(bits)]);
  return out;
}

std::filesystem::path sibling_temp_path(const std::filesystem::path& path, RandomGenerator& rng) {
  const std::string name = path.filename().string();
  // The stem ends at the last dot, unless that dot starts the name.
  const std::size_t dot = name.rfind('.');
  // A dot at position 0 starts a hidden name like ".profile", which counts as all stem with no
  // extension.
  const bool has_extension = dot != std::string::npos && dot != 0;
  const std::string stem = has_extension ? name.substr(0, dot) : name;
  // "report.pdf" becomes "report-" plus ten characters plus ".pdf"; an empty stem, as for a path
  // without a file name, gets the ten characters alone.
  std::string temp = stem.empty() ? random_string(rng, 10) : stem + "-" + random_string(rng, 10);
  if (has_extension) temp += name.substr(dot);
  return path.parent_path() / temp;
}

std::string display_path(const std::filesystem::path& path) {
  return platform::utf8_lossy(path.native());
}

std::string lowercase_extension(const std::filesystem::path& path) {
  // Goes through the display form, so a name that is not valid UTF-8 still gives text.
  const std::string name = display_path(path.filename());
  const std::size_t dot = name.rfind('.');
  // No dot, or only a leading dot, gives an empty extension, the same rule sibling_temp_path uses.
  if (dot == std::string::npos || dot == 0) return {};
  std::string extension = name.substr(dot + 1);
  // Each byte is passed to tolower as unsigned char, since tolower needs a nonnegative value.
  std::ranges::transform(extension, extension.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

bool is_supported_extension(std::string_view extension) {
  // Compares exactly, so callers lower-case first: "PDF" does not match.
  for (std::string_view supported : {"pdf", "jpg", "jpe", "jpeg", "tif", "tiff"})
    if (extension == supported) return true;
  return false;
}

std::filesystem::path file_name_of(std::string_view text) {
  // Both kinds of slash split the text, so "C:\docs\a.pdf" and "docs/a.pdf" both give "a.pdf"; a
  // trailing separator gives an empty path.
  const std::size_t separator = text.find_last_of("/\\");
  return std::filesystem::path(
      std::string(separator == std::string_view::npos ? text : text.substr(separator + 1)));
}

}  // namespace quirepdf::cos
