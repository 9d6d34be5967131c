// The settings' part of a label-sheet PDF on a catalog that already holds values.
#include <gtest/gtest.h>

#include "stamp/pdf_objects.hpp"
#include "stamp/stamp_settings.hpp"
#include "vitrel/factories.hpp"

namespace numdesk {
namespace {

// PrepareDocument is called twice on one document: the first call moves the catalog's old page
// labels into the piece-info entry and installs new ones, and the second must neither overwrite
// what was saved nor replace the first font.
TEST(StampSettingsPrepareDocument, KeepsTheFirstOldPageLabelsAndAppendsEachFont) {
  const Cos::RefCPtr<Cos::Doc> doc = Cos::Doc::New();
  const Cos::ScopedDoc closed_at_the_end(doc);
  const Cos::RefCPtr<Cos::Obj> catalog = GetCatalog(doc);
  catalog->Set("PieceInfo", Cos::NewNumber(doc, 3));  // no dictionary: replaced
  const Cos::RefCPtr<Cos::Obj> old_labels = Cos::NewDict(doc);
  old_labels->Set("Nums", Cos::NewArray(doc));
  catalog->Set("PageLabels", old_labels);

  StampOptions options;
  options.bates_text = "[bates-number]";
  options.page_label_pattern = "P[bates-number]";
  options.font_index = 4;
  options.font_size_in_points = 10;
  StampSettings settings(options);
  const Cos::RefCPtr<Cos::Obj> first_font = settings.PrepareDocument(doc);
  const Cos::RefCPtr<Cos::Obj> entry = GetPieceInfoEntry(catalog);
  // A plain number under PieceInfo is not kept; after the call the catalog holds an indirect
  // object there instead.
  EXPECT_TRUE(catalog->Get("PieceInfo")->IsIndirect());
  EXPECT_FALSE(entry->Has("FileName"));  // no document-name pattern
  const Cos::RefCPtr<Cos::Obj> saved = entry->Get("PageLabels");
  EXPECT_TRUE(saved->IsIndirect());  // the direct old value, copied
  EXPECT_TRUE(saved->Get("Nums")->IsArray());
  // The catalog's new labels share their Nums array, by object key, with the settings' own
  // page-label numbers.
  EXPECT_EQ(catalog->Get("PageLabels")->Get("Nums")->GetKey(),
            settings.PageLabelNumbers()->GetKey());

  const Cos::RefCPtr<Cos::Obj> second_font = settings.PrepareDocument(doc);
  // After the second call the entry still points at the copy made by the first call, not at the
  // labels that call installed.
  EXPECT_EQ(entry->Get("PageLabels")->GetKey(), saved->GetKey());
  const Cos::RefCPtr<Cos::Obj> fonts = entry->Get("Fonts");
  // Each call adds one font dictionary to Fonts, in call order.
  ASSERT_EQ(fonts->Size(), 2u);
  EXPECT_EQ(fonts->At(0)->GetKey(), first_font->GetKey());
  EXPECT_EQ(fonts->At(1)->GetKey(), second_font->GetKey());
  EXPECT_EQ(second_font->Get("BaseFont")->GetName(), "Helvetica");
}

}  // namespace
}  // namespace numdesk
