#pragma once
// Every ImageMagick run of the engine: the image goes to it as a descriptor that the engine
// opened once, never by its name again, so that nobody can swap a FIFO or another file in
// between; and the run is bounded in time, ended with every program it started when the
// bound passes.
#include <chrono>
#include <cstddef>
#include <filesystem>

#include "platform/child_process.hpp"
#include "platform/error_chain.hpp"
#include "platform/file.hpp"
#include "magick/magick_workspace.hpp"

namespace numerengine::magick {

// How long one ImageMagick run may take: far more than identifying or stamping the largest
// multi-frame scan takes.
inline constexpr std::chrono::seconds kMagickTimeLimit{600};

// The environment variable that sets another bound, in seconds (tests shorten it).
inline constexpr const char* kMagickTimeLimitVariable = "NUMERENGINE_MAGICK_SECONDS";

// kMagickTimeLimit, or the positive number of seconds that kMagickTimeLimitVariable holds.
std::chrono::milliseconds magick_time_limit();

// Lets the command's memory allocator back its large blocks with the system's large pages,
// where the system offers them on request: ImageMagick and libtiff take their pixels in blocks
// of tens of megabytes, whose first touch otherwise costs a page fault every 4 KiB, as much
// processor time as decoding a colour page. Keeps the allocator settings of the environment, and
// its own choice of large pages.
void use_large_pages(platform::ChildCommand& command);

// Opens the image for ImageMagick: only a regular file, and a FIFO is refused without waiting
// on it. A missing file is NotFound.
platform::Result<platform::File> open_image(const std::filesystem::path& image);

// The name under which a run of run_magick reads its image: ImageMagick's name for the
// descriptor platform::kPassedDescriptor. (Not its name in /proc: ImageMagick refuses that
// for a file that has no name left.)
inline constexpr const char* kImageName = "fd:3";
static_assert(platform::kPassedDescriptor == 3);

struct MagickRun {
  platform::ExitStatus status;
  std::string output;       // standard output
  std::string first_error;  // the first line of its error messages, without the program's
                            // name and ImageMagick's source position; empty when it wrote none
};

// Runs the command with the image passed to it (its arguments or script name the image as
// kImageName, after its coder's prefix), from the image's start, and captures at most
// `output_limit` bytes of its output. It runs under the engine's policy (magick_policy_folder),
// with `work` as its temporary folder and its messages written there, and it is killed when the
// engine ends. A run that outlasts the time limit is ended and fails with TimedOut, saying so.
platform::Result<MagickRun> run_magick(platform::ChildCommand command, const platform::File& image,
                                       std::size_t output_limit, const MagickWorkspace& work);

// The same in a working folder of its own.
platform::Result<MagickRun> run_magick(platform::ChildCommand command, const platform::File& image,
                                       std::size_t output_limit);

}  // namespace numerengine::magick
