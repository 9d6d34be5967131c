#pragma once
// Documents for tests of saving, in memory or on disk, and access to the bytes they end up with.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "cos/document.hpp"
#include "durable/journal_ring.hpp"
#include "cos/save.hpp"
#include "pdf_builder.hpp"

namespace quirepdf::testing {

// A catalog and an empty page tree in a classic table.
inline std::string small_pdf() {
  PdfBuilder pdf;
  pdf.object(1, "<</Type/Catalog/Pages 2 0 R>>").object(2, "<</Type/Pages/Kids[]/Count 0>>");
  const auto xref = pdf.classic_xref("/Size 3/Root 1 0 R");
  return pdf.startxref(xref).bytes();
}

inline cos::Document load_memory(const std::string& bytes) {
  auto document = cos::Document::load(std::make_unique<cos::MemoryReadWriteSeek>(bytes), "mem.pdf");
  if (!document) ADD_FAILURE() << document.error().text();
  return std::move(*document);
}

inline std::string bytes_of(cos::Document& document) {
  cos::TakenFile file(document.file(), "test");
  auto* memory = dynamic_cast<cos::MemoryReadWriteSeek*>(&*file);
  return memory != nullptr ? memory->bytes() : std::string();
}

// Saves with an empty separator and gives the bytes appended.
inline std::string saved_update(cos::Document& document, std::string_view separator = "") {
  const std::string before = bytes_of(document);
  auto rng = cos::boxed_thread_rng();
  auto saved = cos::save_changes(document, separator, *rng);
  if (!saved) ADD_FAILURE() << saved.error().text();
  const std::string after = bytes_of(document);
  EXPECT_EQ(after.substr(0, before.size()), before);
  return after.substr(before.size());
}

// Makes `change` to the document at `path` and saves it in place in a child process that the
// system kills (SIGXFSZ) once the file grew by `room` bytes: a writer dying half way through its
// append when the change outgrows `room`. Gives the child's wait status.
inline int save_and_die_after(const std::filesystem::path& path, std::size_t room,
                              const std::function<void(cos::Document&)>& change) {
  const auto size = std::filesystem::file_size(path);
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit no_core{0, 0};
    const rlimit file_limit{size + room, size + room};
    ::setrlimit(RLIMIT_CORE, &no_core);
    if (::setrlimit(RLIMIT_FSIZE, &file_limit) != 0) ::_exit(90);
    auto document = cos::Document::open(path);
    if (!document) ::_exit(91);
    change(*document);
    auto rng = cos::boxed_thread_rng();
    (void)cos::save_changes(*document, "\n%marker\n", *rng);
    ::_exit(92);  // not reached when the append outgrows the limit
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

// Saves a small change to the document at `path` in place.
inline platform::Result<void> save_small_change(const std::filesystem::path& path) {
  auto document = cos::Document::open(path);
  if (!document) return std::unexpected(std::move(document.error()));
  document->add_object(cos::Object::parens_string("saved"));
  auto rng = cos::boxed_thread_rng();
  return cos::save_changes(*document, "\n", *rng);
}

// Saves a change of 200 KB that the system cuts short once the file grew by `room` bytes; true
// when the writer died so. No thread of the journal is at work when the writer is forked.
inline bool save_cut_short(const std::filesystem::path& path, std::size_t room = 10'000) {
  durable::settle_journal();
  const int status = save_and_die_after(path, room, [](cos::Document& document) {
    document.add_object(cos::Object::parens_string(std::string(200'000, 'x')));
  });
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

}  // namespace quirepdf::testing
