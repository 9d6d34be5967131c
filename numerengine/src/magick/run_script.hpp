#pragma once
// Running an ImageMagick option script: "$MAGICK_HOME/magick -script FILE" with ImageMagick 7,
// else the script's words as the arguments of ImageMagick 6's convert (see convert_arguments).
#include <filesystem>

#include "magick/magick_workspace.hpp"
#include "magick/owned_file.hpp"
#include "platform/child_process.hpp"
#include "platform/error_chain.hpp"
#include "platform/file.hpp"

namespace numerengine::magick {

// The command that runs the script file (its absolute path): ImageMagick 7's "magick" with
// "-script" and the file, else "convert" with the script's words read from the file.
platform::Result<platform::ChildCommand> script_command(const std::filesystem::path& script);

// Runs the script, which reads the open image as kImageName (run_magick, in `work`), to its
// end. The script file goes as soon as it was read: before convert starts (its words are
// convert's arguments), or when magick has ended, in every outcome. Fails with the program's
// start failure, its time running out, or Error Corrupt, naming the image (`shown`) and
// ImageMagick's first error line, when it ends with another exit code than 0.
platform::Result<void> run_script(OwnedFile script, const platform::File& image,
                                  std::string_view shown, const MagickWorkspace& work);

}  // namespace numerengine::magick
