/*
 * Recognises a request for help among the command-line arguments and supplies the usage text to
 * print for it. AsksForHelp skips the first argument and compares each later one, ignoring case,
 * with five help spellings. CommandLineUsage returns the same fixed text on every call.
 */
#include "shell/command_line_help.hpp"

#include <algorithm>
#include <array>

namespace numdesk {
namespace {

// The spellings are compared ignoring case, so "-H" and "--HELP" match as well.
constexpr std::array kHelpArguments = {QStringView(u"--help"), QStringView(u"-help"),
                                       QStringView(u"-h"), QStringView(u"-?"), QStringView(u"/?")};

constexpr const char* kUsage =
    "Usage: Numerel [FILE] [/stamp | /undo] [/pagecount N]\n"
    "\n"
    "Numerel applies Bates numbers to the pages of PDF, TIFF and JPEG documents.\n"
    "Started without a file, it opens its wizard on the About page.\n"
    "\n"
    "  FILE           a document list (.nmv4) to open, or the document that a flag names\n"
    "  /stamp         prepares a stamp of FILE on the Bates Numbers page\n"
    "  /undo          removes the Bates numbers from FILE\n"
    "  /pagecount N   FILE has N pages\n"
    "  --help         prints this text and ends\n"
    "\n"
    "Flags are written with / or - in any case. A relative FILE names a file in the current\n"
    "folder. One window runs per user: a later start hands its file and flags to it.\n";

}  // namespace

bool AsksForHelp(const QStringList& arguments) {
  // std::min keeps begin() + 1 inside the list: an empty list starts and ends at begin() and gives
  // false. For example, {"numerel", "/?"} checks only "/?" and gives true, while {"--help"} alone
  // gives false.
  return std::ranges::any_of(arguments.begin() + std::min<qsizetype>(1, arguments.size()),
                             arguments.end(), [](const QString& argument) {
                               return std::ranges::any_of(kHelpArguments, [&](QStringView help) {
                                 return argument.compare(help, Qt::CaseInsensitive) == 0;
                               });
                             });
}

// Each call builds a new std::string from the constant text.
std::string CommandLineUsage() { return kUsage; }

}  // namespace numdesk
