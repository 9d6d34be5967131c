/*
 * Builds a count-pages request for one document: a fixed uri, a fresh GUID as its id, and the path
 * converted to the platform's string form.
 */
#include "pool/count_pages_request.hpp"

#include "pool/guid_string.hpp"
#include "protocol/os_string_units.hpp"

namespace numdesk {

numerel::RequestWrapper CountPagesRequest(std::u16string_view path) {
  numerel::RequestWrapper request;
  request.set_uri("/nmv/countpages");
  request.set_id(NewGuidString());
  *request.mutable_count_pages()->mutable_file_path() = ToOsString(path);
  return request;
}

}  // namespace numdesk
