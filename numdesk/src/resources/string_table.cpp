/*
 * Holds every numbered text in one constant array, sorted by id and checked at compile time, and
 * finds a text by binary search. LoadResourceString turns the UTF-16 view it finds into a QString
 * and returns an empty one for an unknown id. The conversions in the texts are the ones FormatText
 * reads: "%s" takes a QString, "%hs" a std::string and "%d" an integer. "%1" and "%2" are left for
 * Qt, because FormatText copies a '%' followed by any other character as written.
 */
#include "resources/string_table.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace numdesk {
namespace {

// One entry: the number callers use, and its text. The view refers to a string literal, which
// lasts for the whole program, so the table can be constexpr.
struct ResourceString {
  int id;
  // Line breaks in the texts are written as "\r\n" pairs and reach the QString unchanged.
  std::u16string_view text;
};

// Sorted by number; each module keeps its texts together.
constexpr auto kStrings = std::to_array<ResourceString>({
    {128, u"Numerel"},
    // Document checker.
    {129, u"Searching %s"},
    // Rename page.
    {130, u"Can't rename files."},
    {131, u"File names cannot contain the %c character."},
    {132, u"The file name must have a page number or [file-name] code."},
    // Document checker.
    {133, u"Starting the engines..."},
    {134, u"%s\r\nError: %hs"},
    {135, u"The engines cannot start, so no pages can be counted.\r\n%hs"},
    {136, u"%s is not a valid PDF, TIFF or JPEG document.\r\n%hs"},
    // Bates Numbers page.
    {137,
     u"The font %s cannot write %s of the starting number: the %s would show \"?\" in "
     u"its place.\r\n\r\nChange the text, or leave the characters out."},
    {138, u"Can't Write"},
    // Document checker: the answers to a question about a file.
    {145, u"Continue skips this file and goes on with the others; Cancel adds no document."},
    // Document list page.
    {61204, u"Pages"},
    {61205, u"Document"},
    {61206, u"Folder"},
    {61207, u"Insert documents into the list.  (I)"},
    {61208, u"Move selected documents up.  (Ctrl + Up Arrow)"},
    {61209, u"Move selected documents down.  (Ctrl + Down Arrow)"},
    {61210, u"Remove documents from the list.  (Delete)"},
    // Progress dialog.
    {61211, u"&Close"},
    {61212, u"Canceled"},
    // Document checker.
    {61214, u"Checking %s"},
    {61220, u"%s is encrypted and cannot be modified."},
    // Wizard tabs.
    {61222, u"Documents"},
    {61223, u"Bates Numbers"},
    {61224, u"Run"},
    // Run page.
    {61225, u"No Documents"},
    {61226, u"Please insert some documents into the document list."},
    // Stamp locations.
    {61227, u"Top Left"},
    {61228, u"Top Center"},
    {61229, u"Top Right"},
    {61230, u"Bottom Left"},
    {61231, u"Bottom Center"},
    {61232, u"Bottom Right"},
    // Bates Numbers page.
    {61233, u"No Number"},
    {61234, u"Please enter a starting bates number."},
    // Label sheets.
    {61237, u"Interrupted by user."},
    {61238, u"Error while processing %s:\r\n  %s"},
    {61239, u"Done."},
    {61244, u"About"},
    // Run page.
    {61271, u"Stopping..."},
    {61272, u"Stopped."},
    // Document-list files.
    {61275, u"Unexpected error while saving:\r\n%s"},
    {61276, u"This document list has changed.\r\n\r\nSave it?"},
    {61277, u"This document list has changed. \r\n\r\nSave it to %s?"},
    {61278, u"Numerel (*.nmv4)|*.nmv4||"},
    {61279, u"Error while trying to open %s\r\n%s"},
    {61280, u"recent%d"},
    {61281, u"Numerel"},
    {61282, u"Numerel - %s"},
    {61283, u".nmv4"},
    // Help topics.
    {61288, u"numerel.chm::/welcome.html"},
    {61289, u"numerel.chm::/list.html"},
    {61290, u"numerel.chm::/bates.html"},
    {61291, u"numerel.chm::/run.html"},
    // Wizard view.
    {61292, u"Rename"},
    // Help topics.
    {61294, u"numerel.chm::/rename.html"},
    // Label sheets.
    {61295, u"Creating Labels..."},
    {61296, u"Saving labels..."},
    {61297, u"Opening %s."},
    // Help topics.
    {61298, u"numerel.chm::/quicklabels.html"},
    // The settings file.
    {61299, u"Numerel4.settings"},
    // Single instance and settings.
    {61300, u"Numerel.KVL"},
    {61304, u"Software\\Tallowmere\\Numerel\\1.0"},
    // Document checker.
    {61305, u"%s is not a valid PDF, TIFF or JPEG document."},
    // Run jobs and the document checker.
    {61306, u"Error: %hs"},
    // Document list page.
    {61308, u"Drag and drop documents and folders here."},
    // Bates Numbers page: "Stamp and Print".
    {61309, u"There are too many documents in the document list.  There can only be one."},
    {61310, u"There are no documents in the document list."},
    {61311, u"Can't Print"},
    // Run jobs.
    {61312, u"Opening %s..."},
    {61313, u"Could not open file %s."},
    {61314, u"Removed Bates numbers from %s."},
    {61316, u"Error while removing Bates numbers from %s:\r\n%hs"},
    {61317, u"%hs %s"},
    {61318, u"Error while stamping %s:\r\n%hs"},
    {61325, u"%s was not stamped: left as it was."},
    {61326,
     u"%s: the number is wider than %d of its pages (the first is page %d), which show only "
     u"part of it. Choose a smaller font size or a shorter number."},
    {61327, u"Stamping %s (%d pages)..."},
    {61328, u"Stamping %s (%d pages)"},
    // A run cut short, told at the next start.
    {61329,
     u"The last run did not end: Numerel was closed while it was under way. The Run page shows "
     u"its log: the documents it stamped or undid, and those it had not reported, which an "
     u"engine may have finished afterwards. Undo the run, or check those documents before "
     u"stamping them again."},
    {61330,
     u"The %s run of %d documents started %s did not end: Numerel was closed before it had "
     u"finished. Its log up to then:"},
    {61331,
     u"Not reported as done (an engine may have finished them after Numerel was closed; check "
     u"them before stamping them again, or undo them):"},
    {61332,
     u"This run's log cannot be kept in %s (%hs). Should Numerel close before the run ends, its "
     u"next start cannot tell what was done."},
    // Run jobs: "Stamp and Print".
    {61341, u"Sent %s to the printer: %hs"},
    {61342,
     u"Could not print %s: there is no print service on this computer (%hs).\r\n"
     u"Install one (on Debian, the packages cups and cups-client), set up a printer, then print "
     u"the stamped document."},
    {61343,
     u"Could not print %s: no printer is set up as the default (%hs).\r\n"
     u"Set up a printer and make it the default (in the system's printer settings, or with "
     u"lpoptions -d and the printer's name), then print the stamped document."},
    {61344,
     u"Could not print %s:\r\n%hs\r\n"
     u"Check the printer and the print service, then print the stamped document."},
    {61345,
     u"Could not print %s: the print service is not running (%hs).\r\n"
     u"Start it (in the system's printer settings, or with sudo systemctl start cups), then "
     u"print the stamped document."},
    {61346,
     u"Could not print %s: its pages could not be made into a PDF for the printer:\r\n%hs\r\n"
     u"Print the stamped document from a program that opens it."},
    // Number boxes (Qt's own arguments: %1 and %2).
    {61713, u"Enter a number."},
    {61715, u"Enter a number between %1 and %2."},
});

// Both checks run at compile time: an entry added out of order, or with a number already in use,
// stops the build, because lower_bound relies on the order to find a text.
static_assert(std::ranges::is_sorted(kStrings, {}, &ResourceString::id),
              "the string table is searched by number");
// In a sorted table, equal numbers can only sit next to each other, so comparing neighbours finds
// every duplicate; with a projection and no predicate, adjacent_find compares ids for equality.
static_assert(std::ranges::adjacent_find(kStrings, {}, &ResourceString::id) == kStrings.end(),
              "each number has one text");

}  // namespace

// Callers pass arguments in the order the text names its conversions: text 134, "%s\r\nError:
// %hs", takes a QString and then a std::string, and text 61327 takes a QString and then an
// integer.
QString LoadResourceString(int id) {
  // lower_bound gives the first entry whose id is not less than `id`. For 140 that is the entry
  // for 145, so the id has to be compared as well before the entry is used.
  const auto* found = std::ranges::lower_bound(kStrings, id, {}, &ResourceString::id);
  // The end of the table (any id above 61715) or a different id means there is no such text; an
  // empty QString passed to FormatText gives an empty result with no special case.
  if (found == kStrings.end() || found->id != id) return {};
  // The view's size leaves out the literal's terminating zero, so the length is passed explicitly
  // and fromUtf16 copies exactly the text's units.
  return QString::fromUtf16(found->text.data(), static_cast<qsizetype>(found->text.size()));
}

}  // namespace numdesk
