/*
 * Static layouts for the label papers that LabelPapers hands out by index. Several paper names
 * share one layout, so a layout change reaches each entry that uses it. Each layout's rows times
 * columns gives the label count in its names; for example, kLetter80 has 20 rows by 4 columns,
 * which is 80.
 */
#include "labels/label_papers.hpp"

namespace numdesk {
namespace {

// Letter papers.
constexpr LabelPaperLayout kLetter80{36, 20.16, 36, 148.32, 126, 36, 20, 4, 612, 792};
// 10 rows by 3 columns gives 30 labels on the same 612 by 792 page as kLetter80.
constexpr LabelPaperLayout kLetter30{36, 13.68, 72, 198, 189.36, 72, 10, 3, 612, 792};
constexpr LabelPaperLayout kLetter20{36, 11.52, 72, 301.68, 288, 72, 10, 2, 612, 792};
// A 4 by 6 inch card.
constexpr LabelPaperLayout kCard36{36, 29.52, 40.32, 58.559999976, 54, 36, 9, 4, 288, 432};
// A4 papers.
constexpr double kA4Width = 595.275589944;
// A4 in points, which every A4 layout below shares.
constexpr double kA4Height = 841.8897629208;
constexpr LabelPaperLayout kA4x21{45.36, 20.16, 108, 187.2, 180, 108, 7, 3, kA4Width, kA4Height};
constexpr LabelPaperLayout kA4x65{33.12, 12.96, 59.76, 115.2,    108,
                                  59.76, 13,    5,     kA4Width, kA4Height};
// The row pitch of 36 exceeds the label height of 31.68, which leaves 4.32 points between rows.
constexpr LabelPaperLayout kA4x84{47.52, 15.84, 36, 144, 130.32, 31.68, 21, 4, kA4Width, kA4Height};

// The array's order is the index order that callers and the paper lists use, so reordering it
// changes which paper an index picks.
constexpr std::array<LabelPaperEntry, kLabelPaperCount> kPapers{{
    {u"Avery 5267 (80 labels)", kLetter80},
    {u"Avery 5260 (30 labels)", kLetter30},
    {u"Avery 5261 (20 labels)", kLetter20},
    {u"Avery 5418 (36 labels)", kCard36},
    {u"Avery 5667 (80 labels)", kLetter80},
    {u"Avery 5630 (30 labels)", kLetter30},
    {u"Avery 5661 (20 labels)", kLetter20},
    {u"Avery 8167 (80 labels)", kLetter80},
    {u"Avery 8160 (30 labels)", kLetter30},
    {u"Avery 8161 (20 labels)", kLetter20},
    {u"Avery 8667 (80 labels)", kLetter80},
    {u"Avery 8660 (30 labels)", kLetter30},
    {u"Avery L7160 (21 labels)", kA4x21},
    {u"Avery L7551 (65 labels)", kA4x65},
    {u"Avery L7656 (84 labels)", kA4x84},
}};

}  // namespace

// Returns a reference to static storage, which stays valid for the whole run.
const std::array<LabelPaperEntry, kLabelPaperCount>& LabelPapers() { return kPapers; }

}  // namespace numdesk
