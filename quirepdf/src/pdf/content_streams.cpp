/*
 * Builds content streams for a page and splices them around the page's existing /Contents. Each
 * new stream is stored as a new object with generation 0, and the same front text reused within
 * one run can map to one stored Id. wrap_page_contents decides by the /Contents value's form
 * whether the page's array object is changed in place or the page gets a fresh direct array. That
 * array holds the new front stream, the old content and the new back stream, in that order.
 */
#include "pdf/content_streams.hpp"

#include "cos/deflate.hpp"
#include "pdf/page_attributes.hpp"

namespace quirepdf::pdf {
namespace {

// The new object's number comes from add_object, and its generation is 0.
platform::Result<cos::Id> add_content_stream(cos::Document& document, std::string_view content) {
  auto stream = new_content_stream(content);
  if (!stream) return platform::fail(std::move(stream.error()));
  return cos::Id{document.add_object(cos::Object(std::move(*stream))), 0};
}

platform::Result<cos::Id> front_stream(cos::Document& document, std::string front,
                                       ReusedFronts* fronts) {
  // Without a map, every call stores its own object. With one, the bytes are the key, so a second
  // page given identical front text gets the first page's Id. A failed store adds no entry, so a
  // later page tries again.
  if (fronts == nullptr) return add_content_stream(document, front);
  if (const auto found = fronts->find(front); found != fronts->end()) return found->second;
  auto id = add_content_stream(document, front);
  if (id) fronts->emplace(std::move(front), *id);
  return id;
}

}  // namespace

platform::Result<cos::Stream> new_content_stream(std::string_view content) {
  using cos::literals::operator""_n;
  cos::Stream stream;
  // Content up to kLongestUnfiltered bytes is kept as is, with /Length its own size; an empty
  // string takes this branch too.
  if (content.size() <= cos::kLongestUnfiltered) {
    stream.dictionary.insert("Length"_n, cos::Object::number(static_cast<double>(content.size())));
    stream.source = cos::StreamSource::in_memory(std::string(content));
    return stream;
  }
  // /Length counts the stored bytes, so deflated content records the compressed size, not the
  // original one.
  auto compressed = cos::deflate_bytes(content);
  if (!compressed) return platform::fail(std::move(compressed.error()));
  stream.dictionary.insert("Length"_n,
                           cos::Object::number(static_cast<double>(compressed->size())));
  stream.dictionary.insert("Filter"_n, cos::Object("FlateDecode"_n));
  stream.source = cos::StreamSource::in_memory(std::move(*compressed));
  return stream;
}

platform::Result<void> add_content_streams(cos::Document& document, std::string front,
                                           cos::Array& contents, std::string back,
                                           ReusedFronts* fronts) {
  // Room for both at once: a stamp's array stays in memory until the save, one for each page.
  contents.items().reserve(contents.size() + 2);
  // The front goes at index 0, ahead of the page's streams, so whatever it sets up applies before
  // them.
  if (!front.empty()) {
    auto id = front_stream(document, std::move(front), fronts);
    if (!id) return platform::fail(std::move(id.error()));
    contents.items().insert(contents.items().begin(), cos::Object(*id));
  }
  // An empty buffer adds nothing, so a wrap with only a back stream leaves the start of the array
  // as it was.
  if (!back.empty()) {
    auto id = add_content_stream(document, back);
    if (!id) return platform::fail(std::move(id.error()));
    contents.push(cos::Object(*id));
  }
  return {};
}

platform::Result<void> wrap_page_contents(cos::Document& document, std::string front,
                                          PageStack& stack, std::string back,
                                          SharedContents& shared, ReusedFronts* fronts,
                                          const ContentBalanceCache* read) {
  using cos::literals::operator""_n;
  // /Contents is not an inheritable key, so only the page itself is searched; a missing key gives
  // null.
  auto contents = lookup_page_key(document, stack, "Contents");
  if (!contents) return platform::fail(std::move(contents.error()));
  const auto reference = contents->as_ref();
  // A reference that the cache reports as a read stream is taken as a stream without loading its
  // object.
  const bool read_stream = reference && read != nullptr && read->is_read_stream(*reference);
  cos::Object target;
  if (reference && !read_stream) {
    auto loaded = document.get_object_once(*reference);
    if (!loaded) return platform::fail(std::move(loaded.error()));
    target = std::move(*loaded);
  } else {
    target = std::move(*contents);
  }

  cos::Array wrapped;
  if (cos::Array* array = target.as_array()) {
    // A direct array has no object of its own to update, so it counts as shared and is rebuilt in
    // the page like a shared one.
    auto is_shared =
        reference ? shared.contains(document, *reference) : platform::Result<bool>(true);
    if (!is_shared) return platform::fail(std::move(is_shared.error()));
    if (!*is_shared) {
      if (auto added =
              add_content_streams(document, std::move(front), *array, std::move(back), fronts);
          !added)
        return added;
      // The array object is written back under its own number and generation; the page dictionary
      // keeps pointing at it unchanged.
      document.update_object(reference->index, reference->generation, std::move(target), {});
      return {};
    }
    // A shared array's items start the page's own array, and the stored object is not updated, so
    // other pages do not see the new streams.
    wrapped = std::move(*array);
  } else if (read_stream || (reference && target.as_stream() != nullptr)) {
    wrapped.push(cos::Object(*reference));
  }
  if (auto added =
          add_content_streams(document, std::move(front), wrapped, std::move(back), fronts);
      !added)
    return added;
  // The new direct array replaces the page's /Contents entry, whatever form it had before.
  stack.back().insert("Contents"_n, cos::Object(std::move(wrapped)));
  return {};
}

}  // namespace quirepdf::pdf
