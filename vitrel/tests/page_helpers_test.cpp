/*
 * Tests GetInherited, which looks up a key on a page dictionary and then on its /Parent chain, and
 * GetResource and SetResource, which read and write entries under a category of /Resources. Each
 * test starts from the three-level tree that SetUp builds.
 */
#include <gtest/gtest.h>

#include "object_fixtures.hpp"
#include "vitrel/errors.hpp"
#include "vitrel/page_helpers.hpp"

namespace Cos {
namespace {

using testing_support::debug_text;

class CosPageHelpers : public testing_support::DocTest {
 protected:
  // A page tree of pages -> kid -> page, each an indirect dictionary.
  void SetUp() override {
    // The three indirect dictionaries take numbers 2, 3 and 4, so the next AddIndirect in a test
    // yields "5 0 R".
    pages = doc->AddIndirect(NewDict(doc));
    kid = doc->AddIndirect(NewDict(doc));
    page = doc->AddIndirect(NewDict(doc));
    kid->Set("Parent", pages);
    page->Set("Parent", kid);
  }
  RefCPtr<Obj> pages, kid, page;
};

TEST_F(CosPageHelpers, InheritedValuesComeFromTheNearestAncestor) {
  const RefCPtr<Obj> box = doc->AddIndirect(NewArray(doc));
  pages->Set("MediaBox", box);
  pages->Set("Rotate", NewNumber(doc, 90));
  kid->Set("Rotate", NewNumber(doc, 180));
  // The nearest holder wins: /Rotate 180 on kid hides 90 on pages. A missing key gives null, and a
  // null page is returned unchanged.
  EXPECT_EQ(debug_text(GetInherited(page, "MediaBox")), "5 0 R");  // a reference stays one
  EXPECT_EQ(GetInherited(page, "Rotate")->GetInt(), 180);
  EXPECT_TRUE(GetInherited(page, "CropBox")->IsNull());
  const RefCPtr<Obj> null = NewNull(doc);
  EXPECT_EQ(GetInherited(null, "Rotate"), null);
}

// A /Parent chain that comes back to a visited node throws ParentLoopError, even when the page is
// its own parent. A key found on the page itself is returned before any parent is followed.
TEST_F(CosPageHelpers, AParentLoopIsAnError) {
  pages->Set("Parent", page);
  EXPECT_THROW(GetInherited(page, "MediaBox"), ParentLoopError);
  page->Set("Parent", page);
  EXPECT_THROW(GetInherited(page, "MediaBox"), ParentLoopError);
  page->Set("MediaBox", NewArray(doc));  // found before the loop matters
  EXPECT_TRUE(GetInherited(page, "MediaBox")->IsArray());
}

TEST_F(CosPageHelpers, SetResourceMakesTheDictionariesItNeeds) {
  EXPECT_TRUE(GetResource(page, "Font", "F1")->IsNull());
  const RefCPtr<Obj> font = doc->AddIndirect(NewDict(doc));
  SetResource(page, "Font", "F1", font);
  EXPECT_EQ(debug_text(page->Get("Resources")), "<</Font <</F1 5 0 R>>>>");
  EXPECT_EQ(GetResource(page, "Font", "F1"), font);
  EXPECT_TRUE(GetResource(page, "XObject", "F1")->IsNull());
}

// SetResource writes into the /Resources that kid passes down instead of giving page its own. A
// sibling under kid therefore sees the new font.
TEST_F(CosPageHelpers, AnInheritedResourceDictionaryIsSharedByItsPages) {
  kid->Set("Resources", doc->AddIndirect(NewDict(doc)));
  const RefCPtr<Obj> sibling = doc->AddIndirect(NewDict(doc));
  sibling->Set("Parent", kid);
  SetResource(page, "Font", "F2", NewName(doc, "Helvetica"));
  EXPECT_FALSE(page->Has("Resources"));
  EXPECT_EQ(debug_text(GetResource(sibling, "Font", "F2")), "/Helvetica");
}

}  // namespace
}  // namespace Cos
