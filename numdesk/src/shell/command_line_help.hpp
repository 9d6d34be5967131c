#pragma once
// The command line's own help: asked for with --help (or -h, -?, /?, in any case), it is
// printed without opening a window or starting an engine, so it works without a display.
#include <QStringList>

#include <string>

namespace numdesk {

// Whether any argument after the program's own name asks for the usage.
bool AsksForHelp(const QStringList& arguments);

// The usage text, ended by a line break.
std::string CommandLineUsage();

}  // namespace numdesk
