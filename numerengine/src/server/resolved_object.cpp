/*
 * Follows a single reference: a reference value yields the document's object for that id, and any
 * other value comes back unchanged.
 */
#include "server/resolved_object.hpp"

namespace numerengine::server {

platform::Result<quirepdf::cos::Object> resolved_object(quirepdf::cos::Document& document,
                                                        const quirepdf::cos::Object& value) {
  if (const auto id = value.as_ref()) return document.get_object(*id);
  return value;
}

}  // namespace numerengine::server
