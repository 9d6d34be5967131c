/*
 * Finds the first name-id-6 record of a name table and returns its text. A bounds check comes
 * before each read: first the 6-byte table header, then all records at 12 bytes each, then the
 * text the chosen record points at. The reader seeks to the table, and seeks again to the text
 * because the record scan leaves it among the records.
 */
#include "ttc_explode/postscript_name.hpp"

#include <optional>

#include "bounds.hpp"
#include "name_record_text.hpp"

namespace ttc_explode {

namespace {

using platform::fail;
using platform::IoError;
using platform::IoErrorKind;

constexpr std::uint16_t kPostScriptNameId = 6;
constexpr std::uint64_t kNameTableHeaderBytes = 6;
constexpr std::uint64_t kNameRecordBytes = 12;

// Holds only the fields the lookup uses; the encoding and language ids are read and dropped.
struct NameRecord {
  std::uint16_t platform_id = 0;
  std::uint16_t name_id = 0;
  std::uint16_t length = 0;
  std::uint16_t offset = 0;
};

std::expected<NameRecord, IoError> read_name_record(CollectionReader& reader) {
  std::uint16_t fields[6];
  for (std::uint16_t& field : fields) {
    auto value = reader.read_u16();
    if (!value) return std::unexpected(std::move(value.error()));
    field = *value;
  }
  // platform id, encoding id, language id, name id, length, offset
  return NameRecord{fields[0], fields[3], fields[4], fields[5]};
}

// The first PostScript-name record of the table, or none.
std::expected<std::optional<NameRecord>, IoError> find_postscript_record(CollectionReader& reader,
                                                                         std::uint16_t count) {
  for (std::uint16_t index = 0; index < count; ++index) {
    auto record = read_name_record(reader);
    if (!record) return std::unexpected(std::move(record.error()));
    // Returns at the first match, so the records after it are never read.
    if (record->name_id == kPostScriptNameId) return *record;
  }
  return std::nullopt;
}

}  // namespace

platform::Result<std::string> read_postscript_name(CollectionReader& reader,
                                                   std::uint64_t name_table_offset) {
  if (auto in_file = require_within(name_table_offset, kNameTableHeaderBytes, reader.size(),
                                    "Name table header");
      !in_file)
    return fail(std::move(in_file.error()));
  if (auto moved = reader.seek(name_table_offset); !moved) return fail(std::move(moved.error()));

  std::uint16_t header[3];  // format, count, string offset
  for (std::uint16_t& field : header) {
    auto value = reader.read_u16();
    if (!value) return fail(std::move(value.error()));
    field = *value;
  }
  const std::uint16_t count = header[1];
  const std::uint16_t string_offset = header[2];
  // The check covers every record, though the scan may stop early. A count of 0 passes here and
  // leads to the missing-name error.
  if (auto in_file = require_within(name_table_offset + kNameTableHeaderBytes,
                                    count * kNameRecordBytes, reader.size(), "Name records");
      !in_file)
    return fail(std::move(in_file.error()));

  auto record = find_postscript_record(reader, count);
  if (!record) return fail(std::move(record.error()));
  if (!*record)
    return fail(IoError(IoErrorKind::InvalidData, "Name table missing postscript font."));

  // The string offset counts from the table's start and the record's offset counts from the string
  // storage: a table at 1000 with string offset 54 and record offset 10 puts the text at 1064. In
  // 64 bits the sum cannot wrap.
  const std::uint64_t text_offset =
      name_table_offset + std::uint64_t{string_offset} + (*record)->offset;
  if (auto in_file =
          require_within(text_offset, (*record)->length, reader.size(), "PostScript name");
      !in_file)
    return fail(std::move(in_file.error()));
  if (auto moved = reader.seek(text_offset); !moved) return fail(std::move(moved.error()));
  // The length is a 16-bit field, so at most 65535 bytes are allocated, and only after they were
  // found to lie in the file.
  std::string bytes((*record)->length, '\0');
  if (auto read = reader.read_exact(bytes); !read) return fail(std::move(read.error()));
  return name_record_text((*record)->platform_id, bytes);
}

}  // namespace ttc_explode
