#pragma once
// Page attributes inherited along the Parent links of the page tree, and page resources.
#include <string_view>

#include "vitrel/obj.hpp"

namespace Cos {

// The node's own value of `key`, else the nearest ancestor's, else a new direct Null. A
// reference found is returned as it is. ParentLoopError when the Parent links go round.
RefCPtr<Obj> GetInherited(const RefCPtr<Obj>& node, std::string_view key);
// The resource of that category and name visible from the page, or a Null.
RefCPtr<Obj> GetResource(const RefCPtr<Obj>& page, std::string_view category,
                         std::string_view name);
// Stores a resource in the resource dictionary the page sees (possibly an ancestor's, then
// shared by every page that inherits it), making the missing dictionaries on the way.
void SetResource(const RefCPtr<Obj>& page, std::string_view category, std::string_view name,
                 RefCPtr<Obj> obj);

}  // namespace Cos
