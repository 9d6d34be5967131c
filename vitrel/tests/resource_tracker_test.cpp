// What the resource tracker finds as a page's operators name its resources, following the
// color spaces through q and Q.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content_fixtures.hpp"
#include "object_fixtures.hpp"
#include "vitrel/resource_tracker.hpp"

namespace Cos {
namespace {

using testing_support::debug_text;
using testing_support::operator_calls;

class CosResourceTracker : public testing_support::DocTest {
 protected:
  // Each category names one resource, whose value is a string saying what it is; the fonts
  // are reached through a reference, and /Gone is a font entry left null.
  RefCPtr<Obj> page_resources() {
    const RefCPtr<Obj> resources = NewDict(doc);
    const auto category = [&](const char* key, const char* name) {
      const RefCPtr<Obj> entries = NewDict(doc);
      entries->Set(name, NewString(doc, std::string(key) + " " + name));
      resources->Set(key, entries);
      return entries;
    };
    category("ColorSpace", "CS1");
    category("XObject", "Im1");
    category("ExtGState", "GS1");
    category("Pattern", "P1");
    category("Properties", "MC1");
    category("Shading", "Sh1");
    const RefCPtr<Obj> fonts = category("Font", "F1");
    fonts->Set("Gone", NewNull(doc));
    resources->Set("Font", doc->AddIndirect(fonts));
    return doc->AddIndirect(resources);
  }

  // The findings of the tracker over `content`, as "Kind Name=value" with "-" for a name the
  // resources lack.
  std::string findings(const RefCPtr<Obj>& resources, const std::string& content) {
    ResourceTracker tracker(resources);
    for (const auto& call : operator_calls(doc, content)) tracker.Operator(call.operands, call.op);
    std::string text;
    for (const ResourceTracker::Finding& found : tracker.Findings()) {
      text += text.empty() ? "" : "; ";
      text += std::string(CategoryName(found.kind)) + " " + found.name + "=" +
              (found.value ? debug_text(found.value) : "-");
    }
    return text;
  }
};

TEST_F(CosResourceTracker, FindsTheResourcesThatOperatorsName) {
  struct Case {
    const char* content;
    const char* found;
  };
  const Case cases[] = {
      {"/F1 12 Tf", "Font F1=(Font F1)"},
      {"/Im1 Do /GS1 gs /Sh1 sh",
       "XObject Im1=(XObject Im1); ExtGState GS1=(ExtGState GS1); "
       "Shading Sh1=(Shading Sh1)"},
      {"/OC /MC1 DP /OC DP /OC /MC1 BDC", "Properties MC1=(Properties MC1)"},
      {"/CS1 CS /CS1 cs", "ColorSpace CS1=(ColorSpace CS1); ColorSpace CS1=(ColorSpace CS1)"},
      // Names the resources lack, or hold as null, are found unresolved.
      {"/F9 12 Tf /Gone 10 Tf", "Font F9=-; Font Gone=-"},
      // Operands in the wrong place, or none, name nothing.
      {"12 /F1 Tf Tf Do (F1) Tj /F1 m", ""},
      // The name Pattern enters a pattern space; its color is then a pattern's name.
      {"/Pattern cs /P1 scn", "Pattern P1=(Pattern P1)"},
      {"/Pattern CS 0.5 0.2 0 /P1 SCN", "Pattern P1=(Pattern P1)"},
      {"/Pattern scn /P1 scn", "Pattern P1=(Pattern P1)"},
      // Outside a pattern space the color operand is taken as a color space.
      {"/CS1 cs /P1 scn", "ColorSpace CS1=(ColorSpace CS1); ColorSpace P1=-"},
      // Stroking and nonstroking spaces are apart.
      {"/Pattern CS /P1 scn", "ColorSpace P1=-"},
      // q saves both spaces, Q restores them; a Q with nothing saved changes nothing.
      {"/Pattern cs q /CS1 cs Q /P1 scn",
       "ColorSpace CS1=(ColorSpace CS1); Pattern P1=(Pattern P1)"},
      {"/Pattern cs q /CS1 cs /P1 scn Q", "ColorSpace CS1=(ColorSpace CS1); ColorSpace P1=-"},
      {"q /Pattern CS q Q /P1 SCN Q /P1 SCN", "Pattern P1=(Pattern P1); ColorSpace P1=-"},
      {"/Pattern cs Q Q /P1 scn", "Pattern P1=(Pattern P1)"},
  };
  const RefCPtr<Obj> resources = page_resources();
  for (const Case& c : cases) EXPECT_EQ(findings(resources, c.content), c.found) << c.content;
}

TEST_F(CosResourceTracker, ResourcesMissingOrMalformedResolveNothing) {
  EXPECT_EQ(findings(NewNull(doc), "/F1 12 Tf /CS1 cs"), "Font F1=-; ColorSpace CS1=-");
  const RefCPtr<Obj> odd = NewDict(doc);
  const RefCPtr<Obj> not_a_dict = NewArray(doc);
  not_a_dict->PushBack(NewName(doc, "F1"));
  odd->Set("Font", not_a_dict);
  odd->Set("XObject", NewDict(doc));  // empty
  EXPECT_EQ(findings(odd, "/F1 12 Tf /Im1 Do"), "Font F1=-; XObject Im1=-");
}

TEST_F(CosResourceTracker, ResolveReplacesOnlyANameItFinds) {
  const ResourceTracker tracker(page_resources());
  RefCPtr<Obj> font = NewName(doc, "F1");
  tracker.Resolve(ResourceKind::Font, font);
  EXPECT_EQ(debug_text(font), "(Font F1)");
  // F1 is no XObject; Gone is a null font entry; a number names nothing.
  struct Kept {
    RefCPtr<Obj> operand;
    ResourceKind kind;
  };
  for (const Kept& kept : {Kept{NewName(doc, "F1"), ResourceKind::XObject},
                           Kept{NewName(doc, "Gone"), ResourceKind::Font},
                           Kept{NewNumber(doc, 1), ResourceKind::Font}}) {
    RefCPtr<Obj> operand = kept.operand;
    tracker.Resolve(kept.kind, operand);
    EXPECT_EQ(operand, kept.operand) << debug_text(kept.operand);
  }
}

TEST_F(CosResourceTracker, OnlyTheNamePatternIsPattern) {
  EXPECT_TRUE(IsPatternName(NewName(doc, "Pattern")));
  for (const RefCPtr<Obj>& other :
       {NewName(doc, "pattern"), NewName(doc, "Patterns"), NewString(doc, "Pattern"),
        NewNumber(doc, 5), NewNull(doc), NewArray(doc)})
    EXPECT_FALSE(IsPatternName(other)) << debug_text(other);
}

}  // namespace
}  // namespace Cos
