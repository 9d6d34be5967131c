#pragma once
// The changes that the save oracle test makes to a document before each save, and the probes
// that show them: key paths from the trailer with the value every reader must find there.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cos/document.hpp"
#include "platform/error_chain.hpp"

namespace quirepdf::testing {

struct Probe {
  // "/Info/Title": keys from the trailer; digits index an array, "#data" stands for the raw
  // bytes of the stream reached so far.
  std::string path;
  // The canonical text of the value; none when it must be what the file held before saving.
  std::optional<std::string> expected;
};

// Every object that the first changes leave compressible (the information dictionary, two
// created PieceInfo levels, an annotation and the items): more than one object stream's worth.
inline constexpr std::size_t kCompressibleInFirstChanges = 25;

// On a document made from oracle_source_pdf(): changes the information dictionary (a key
// changed, one created), the catalog and the first page (plain dictionaries), adds an
// annotation that the page refers to, nested dictionaries created by a key-path mutation and
// 21 item dictionaries, replaces the first page's content stream and changes only the
// dictionary of a stream whose data stays in the file.
platform::Result<std::vector<Probe>> make_first_changes(cos::Document& document);

// After the first save: changes some of the same objects again (one of them new in the first
// save) and creates one more level below them.
platform::Result<std::vector<Probe>> make_second_changes(cos::Document& document);

}  // namespace quirepdf::testing
