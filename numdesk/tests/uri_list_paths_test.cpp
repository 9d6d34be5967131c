// Documents as URI lists: what other programs drop or paste, and what the list offers.
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

#include "platform/utf8.hpp"
#include "transfer/document_mime_data.hpp"
#include "transfer/uri_list_paths.hpp"

namespace numdesk {
namespace {

// The desktop's text of a path given as its bytes.
QString PathOf(std::string_view bytes) {
  return QString::fromStdU16String(platform::bytes_to_utf16(bytes));
}

TEST(UriListPaths, DecodesLocalFileUrlsToThePathsBytes) {
  struct Case {
    const char* uri_list;
    QStringList paths;
  };
  const Case cases[] = {
      {"file:///tmp/a.pdf\r\n", {PathOf("/tmp/a.pdf")}},
      {"file:///tmp/a%20b%25c.pdf", {PathOf("/tmp/a b%c.pdf")}},
      {"FILE://localhost/x.PDF\nfile:/y.pdf\n", {PathOf("/x.PDF"), PathOf("/y.pdf")}},
      // UTF-8 escapes and a Latin-1 byte that is no UTF-8: both survive as bytes.
      {"file:///d/%C3%A9t%C3%A9.pdf\r\nfile:///d/%E9t%E9.pdf\r\n",
       {PathOf("/d/\xC3\xA9t\xC3\xA9.pdf"), PathOf("/d/\xE9t\xE9.pdf")}},
      {"file:///d/raw-\xC3\xA9.pdf", {PathOf("/d/raw-\xC3\xA9.pdf")}},
      {"file:///d/q.pdf?x=1#frag", {PathOf("/d/q.pdf")}},
      // Comments, other schemes, other hosts, relative paths and NUL bytes are left out.
      {"# a comment\r\nhttp://host/a.pdf\r\nfile://server/share/a.pdf\r\nfile:a.pdf\r\n"
       "file:///d/n%00.pdf\r\nmailto:x@y\r\n\r\nfile:///kept.pdf\r\n",
       {PathOf("/kept.pdf")}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(LocalPathsFromUriList(c.uri_list), c.paths) << c.uri_list;
}

TEST(UriListPaths, TheListsOwnDataCarriesEveryPathBack) {
  const QStringList paths = {PathOf("/tmp/a b#1%.pdf"), PathOf("/tmp/\xE9\xFF.pdf"),
                             PathOf("/tmp/\xC3\xA9.tif")};
  const std::unique_ptr<QMimeData> data = DocumentMimeData(paths);
  EXPECT_EQ(data->formats(), QStringList{"text/uri-list"});
  EXPECT_EQ(data->data("text/uri-list"),
            "file:///tmp/a%20b%231%25.pdf\r\nfile:///tmp/%E9%FF.pdf\r\nfile:///tmp/%C3%A9.tif\r\n");
  ASSERT_TRUE(OffersDocuments(*data));
  EXPECT_EQ(DocumentPaths(*data), paths);
  // Other programs read the list through Qt's own URL parsing.
  ASSERT_EQ(data->urls().size(), 3);
  EXPECT_EQ(data->urls()[2].toLocalFile(), QString::fromUtf8("/tmp/\xC3\xA9.tif"));

  QMimeData text;
  text.setText("/tmp/a.pdf");
  EXPECT_FALSE(OffersDocuments(text));
  EXPECT_TRUE(DocumentPaths(text).isEmpty());
  EXPECT_EQ(kDocumentDragActions, Qt::CopyAction);
}

}  // namespace
}  // namespace numdesk
