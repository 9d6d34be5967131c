/*
 * Looks up and stores page resources, following Parent links so that a value set on an ancestor
 * node applies to its descendants.
 */
#include "vitrel/page_helpers.hpp"

#include <unordered_set>

#include "vitrel/errors.hpp"
#include "vitrel/factories.hpp"

namespace Cos {
namespace {

// The dictionary `key` of `holder`, made and stored there when it is missing.
RefCPtr<Obj> get_or_make_dict(const RefCPtr<Obj>& holder, RefCPtr<Obj> found,
                              std::string_view key) {
  if (!found->IsNull()) return found;
  RefCPtr<Obj> made = NewDict(holder->GetDoc());
  holder->Set(key, made);
  return made;
}

}  // namespace

RefCPtr<Obj> GetInherited(const RefCPtr<Obj>& node, std::string_view key) {
  std::unordered_set<const Obj*> visited;
  RefCPtr<Obj> current = node;
  while (!current->IsNull()) {
    // The nearest node holding the key wins; a node with no Parent ends the search with a null.
    if (current->Has(key)) return current->Get(key);
    if (!current->Has("Parent")) return NewNull(current->GetDoc());
    // A broken tree whose Parent links go round would otherwise be walked for ever.
    if (!visited.insert(current->Deref().Get()).second) throw ParentLoopError(node);
    current = current->Get("Parent");
  }
  // Reached only when a Parent value is itself null, which is returned as is.
  return current;
}

RefCPtr<Obj> GetResource(const RefCPtr<Obj>& page, std::string_view category,
                         std::string_view name) {
  const RefCPtr<Obj> resources = GetInherited(page, "Resources");
  // A missing Resources or category gives a null rather than an error.
  if (resources->IsNull()) return resources;
  const RefCPtr<Obj> dict = resources->Get(category);
  if (dict->IsNull()) return dict;
  return dict->Get(name);
}

void SetResource(const RefCPtr<Obj>& page, std::string_view category, std::string_view name,
                 RefCPtr<Obj> obj) {
  // An inherited Resources found on an ancestor is written into where it is, not copied to the
  // page; a new one is made on the page only when none exists.
  const RefCPtr<Obj> resources =
      get_or_make_dict(page, GetInherited(page, "Resources"), "Resources");
  const RefCPtr<Obj> dict = get_or_make_dict(resources, resources->Get(category), category);
  dict->Set(name, std::move(obj));
}

}  // namespace Cos
