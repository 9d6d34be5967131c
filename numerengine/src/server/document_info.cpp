/*
 * Writes a stamp's modification date and Bates range into the document information dictionary,
 * either the one that /Info references or a new indirect one.
 */
#include "server/document_info.hpp"

#include "cos/convert.hpp"
#include "cos/mutate.hpp"

namespace numerengine::server {
namespace {

namespace cos = quirepdf::cos;
using cos::literals::operator""_n;

}  // namespace

void set_info_entries(const numerel::StampRequest& request, cos::Dictionary& info,
                      const cos::Object& date) {
  info.insert("ModDate"_n, date);
  // Both non-empty Bates fields set PagesStamped to the same "1", so setting it twice does no
  // harm; with both fields empty, only ModDate is written.
  if (!request.vkmt_bates_num_begin().empty()) {
    info.insert("vkmt_bates_NumBegin"_n, cos::text_string_object(request.vkmt_bates_num_begin()));
    info.insert("vkmt_bates_PagesStamped"_n, cos::text_string_object("1"));
  }
  if (!request.vkmt_bates_num_end().empty()) {
    info.insert("vkmt_bates_NumEnd"_n, cos::text_string_object(request.vkmt_bates_num_end()));
    info.insert("vkmt_bates_PagesStamped"_n, cos::text_string_object("1"));
  }
}

platform::Result<void> write_document_info(cos::Document& document,
                                           const numerel::StampRequest& request,
                                           const cos::Object& date) {
  const cos::Object* current = document.trailer().get("Info");
  // Only a reference is edited in place; a direct dictionary, any other direct value, or no entry
  // at all falls through to the code below.
  if (current != nullptr && current->as_ref()) {
    // The referenced object is changed in place; one that is no dictionary becomes one.
    return document.mutate_trailer(
        {"Info"}, {.create = true, .make_indirect = true},
        [&](cos::Document&, cos::Object& info) -> platform::Result<void> {
          // A target that is not a dictionary loses its value here, so the entries always land in
          // a dictionary.
          if (info.as_dictionary() == nullptr) info = cos::Object(cos::Dictionary{});
          set_info_entries(request, *info.as_dictionary(), date);
          return {};
        });
  }
  // Missing, or held directly in the trailer: a new indirect object, keeping direct entries.
  cos::Dictionary info;
  // The copy keeps a direct dictionary's existing keys when it becomes an indirect object; any
  // other direct value is discarded.
  if (current != nullptr && current->as_dictionary() != nullptr) info = *current->as_dictionary();
  set_info_entries(request, info, date);
  const cos::Id id{document.add_object(cos::Object(std::move(info))), 0};
  return document.mutate_trailer({"Info"}, {.create = true},
                                 [&](cos::Document&, cos::Object& entry) -> platform::Result<void> {
                                   entry = cos::Object(id);
                                   return {};
                                 });
}

}  // namespace numerengine::server
