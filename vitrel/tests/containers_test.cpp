/*
 * Tests the container objects of a document. Dictionaries keep insertion order and move a re-set
 * key to the end, arrays refuse a direct object already held by another array, and streams need a
 * direct dictionary of their own document. Other tests cover comparison order, writer callbacks,
 * dirty flags, sharing, copying and merging, cloning into another document, and reference counts.
 * The fixture builds number arrays and in-memory streams in DocTest's doc, and other_doc serves as
 * the foreign document.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "object_fixtures.hpp"
#include "vitrel/errors.hpp"
#include "vitrel/stream.hpp"

namespace Cos {
namespace {

using testing_support::BytesFactory;
using testing_support::debug_text;
using testing_support::RecordingWriter;
using testing_support::SharableFactory;

class CosContainers : public testing_support::DocTest {
 protected:
  // Builds a direct array of numbers in doc, so {1, 2} prints as [1 2].
  RefCPtr<Obj> array_of(std::initializer_list<int> values) {
    RefCPtr<Obj> array = NewArray(doc);
    for (const int value : values) array->PushBack(NewNumber(doc, value));
    return array;
  }
  // Length is always taken from bytes. When a factory is passed, bytes is used only for that
  // Length, and no BytesFactory is made.
  RefCPtr<Obj> stream_of(std::string bytes, std::unique_ptr<ReaderFactory> factory = nullptr) {
    RefCPtr<Obj> dict = NewDict(doc);
    dict->Set("Length", NewNumber(doc, static_cast<std::int32_t>(bytes.size())));
    RefCPtr<Obj> stream(new Stream(doc, dict));
    stream->SetReaderFactory(factory ? std::move(factory)
                                     : std::make_unique<BytesFactory>(std::move(bytes)));
    return stream;
  }
};

// Type is set, Pages is added, then Type is set again. The second Set replaces the value and moves
// Type behind Pages, which the text, the iteration order and Values() all show.
TEST_F(CosContainers, SettingAKeyAgainMovesItToTheEnd) {
  const RefCPtr<Obj> dict = NewDict(doc);
  dict->Set("Type", NewName(doc, "Pages"));
  dict->Set("Pages", doc->AddIndirect(NewDict(doc)));
  dict->Set("Type", NewName(doc, "Catalog"));
  EXPECT_EQ(debug_text(dict), "<</Pages 2 0 R /Type /Catalog>>");
  EXPECT_EQ(dict->Size(), 2u);
  std::string keys;
  for (auto it = dict->Begin(); it != dict->End(); ++it) keys += it->key + ",";
  EXPECT_EQ(keys, "Pages,Type,");
  const auto values = dict->Values();
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(debug_text(values[1]), "/Catalog");
}

// Get of a missing key returns a new null object of the same document without inserting it, so
// Size stays 1. GetDict on a dictionary returns the dictionary itself.
TEST_F(CosContainers, GetOfAnAbsentKeyGivesANullAndAddsNothing) {
  const RefCPtr<Obj> dict = NewDict(doc);
  dict->Set("A", NewNumber(doc, 1));
  EXPECT_TRUE(dict->Get("B")->IsNull());
  EXPECT_EQ(dict->Get("B")->GetDoc(), doc);
  EXPECT_EQ(dict->Size(), 1u);
  EXPECT_TRUE(dict->Has("A"));
  EXPECT_FALSE(dict->Has("B"));
  EXPECT_EQ(dict->Get("A")->GetInt(), 1);
  EXPECT_EQ(dict->GetDict(), dict);
}

// The number goes into first, so second refuses it at either end with AlreadyContainedError.
TEST_F(CosContainers, ADirectObjectGoesIntoOneArrayOnly) {
  const RefCPtr<Obj> number = NewNumber(doc, 5);
  const RefCPtr<Obj> first = NewArray(doc);
  const RefCPtr<Obj> second = array_of({1});
  first->PushBack(number);
  second->Accept(*std::make_unique<RecordingWriter>());
  EXPECT_THROW(second->PushBack(number), AlreadyContainedError);
  EXPECT_THROW(second->PushFront(number), AlreadyContainedError);
  EXPECT_EQ(debug_text(second), "[1]");  // unchanged, but marked dirty
  EXPECT_TRUE(second->IsDirty());
  // Dictionaries do not check their values.
  EXPECT_NO_THROW(NewDict(doc)->Set("N", number));
}

// Pushing an object that was made indirect stores a new reference to it. The same happens when the
// reference from AddIndirect is passed instead, so every slot prints as 2 0 R.
TEST_F(CosContainers, AnIndirectObjectIsStoredAsAReference) {
  const RefCPtr<Obj> dict = NewDict(doc);
  const RefCPtr<Obj> reference = doc->AddIndirect(dict);
  const RefCPtr<Obj> first = NewArray(doc);
  const RefCPtr<Obj> second = NewArray(doc);
  first->PushBack(dict);
  second->PushBack(dict);
  second->PushFront(reference);
  EXPECT_EQ(debug_text(first), "[2 0 R]");
  EXPECT_EQ(debug_text(second), "[2 0 R 2 0 R]");
  EXPECT_NE(first->At(0), reference);  // a new reference, not the one given
}

// Each error's text is its message, a newline, then the debug text of the object concerned: the
// container for ContainSelfError and the inserted number for DocMismatchError.
TEST_F(CosContainers, InsertionErrors) {
  const RefCPtr<Obj> array = array_of({1, 2});
  try {
    array->PushBack(array);
    ADD_FAILURE() << "nothing thrown";
  } catch (const ContainSelfError& error) {
    EXPECT_STREQ(error.what(), "This object cannot contain itself.\n[1 2]");
  }
  try {
    array->PushBack(NewNumber(other_doc, 3));
    ADD_FAILURE() << "nothing thrown";
  } catch (const DocMismatchError& error) {
    EXPECT_STREQ(error.what(),
                 "The container and the object to insert belong to different documents.\n3");
  }
  // Another document's indirect object is refused before it would become a reference.
  EXPECT_THROW(array->PushBack(other_doc->AddIndirect(NewNull(other_doc))), DocMismatchError);
  // None of the three refused insertions changed the array.
  EXPECT_EQ(array->Size(), 2u);
}

// PushFront shifts the elements, so index 2 holds what was at index 1. IndexError's text gives the
// index and the array.
TEST_F(CosContainers, ElementsByIndex) {
  const RefCPtr<Obj> array = array_of({1, 2});
  array->PushFront(NewNumber(doc, 0));
  EXPECT_EQ(debug_text(array), "[0 1 2]");
  EXPECT_EQ(array->At(2)->GetInt(), 2);
  EXPECT_EQ(array->AtInPlace(0)->GetInt(), 0);
  EXPECT_EQ(array->Values().size(), 3u);
  try {
    array_of({1, 2})->At(3);
    ADD_FAILURE() << "nothing thrown";
  } catch (const IndexError& error) {
    EXPECT_STREQ(error.what(), "Index out of range: 3\n[1 2]");
  }
  EXPECT_THROW(array->AtInPlace(3), IndexError);
  EXPECT_THROW(NewArray(doc)->At(0), IndexError);
}

// Elements decide before length: [1 3] is greater than [1 2 3] because 3 > 2 at index 1, while [1
// 2] is less only because it is a prefix. A reference compares as the array it refers to, and an
// array orders before a dictionary.
TEST_F(CosContainers, CompareArrays) {
  EXPECT_EQ(array_of({1, 2})->Compare(array_of({1, 2, 3})), -1);
  EXPECT_EQ(array_of({1, 3})->Compare(array_of({1, 2, 3})), 1);
  EXPECT_EQ(array_of({1, 2, 3})->Compare(array_of({1, 2})), 1);
  EXPECT_EQ(array_of({1, 2})->Compare(array_of({1, 2})), 0);
  EXPECT_EQ(array_of({})->Compare(NewDict(doc)), -1);
  EXPECT_EQ(array_of({1})->Compare(doc->AddIndirect(array_of({1}))), 0);
}

// Entries with null values drop out before comparing, so {A 1} equals {A 1, B null} in either
// insertion order. One more non-null key makes a dictionary greater.
TEST_F(CosContainers, CompareDictionariesTreatsNullValuesAsAbsent) {
  const auto dict = [&](std::initializer_list<std::pair<const char*, RefCPtr<Obj>>> entries) {
    RefCPtr<Obj> result = NewDict(doc);
    for (const auto& [key, value] : entries) result->Set(key, value);
    return result;
  };
  const RefCPtr<Obj> a1 = dict({{"A", NewNumber(doc, 1)}});
  EXPECT_EQ(a1->Compare(dict({{"A", NewNumber(doc, 1)}, {"B", NewNull(doc)}})), 0);
  EXPECT_EQ(dict({{"B", NewNull(doc)}, {"A", NewNumber(doc, 1)}})->Compare(a1), 0);
  EXPECT_EQ(a1->Compare(dict({{"A", NewNumber(doc, 1)}, {"B", NewNumber(doc, 2)}})), -1);
  EXPECT_EQ(dict({{"A", NewNumber(doc, 1)}, {"B", NewNumber(doc, 2)}})->Compare(a1), 1);
  // Keys in ascending order decide, whatever the insertion order.
  EXPECT_EQ(dict({{"B", NewNumber(doc, 1)}, {"A", NewNumber(doc, 9)}})
                ->Compare(dict({{"A", NewNumber(doc, 9)}, {"B", NewNumber(doc, 1)}})),
            0);
  // With A's null dropped, the keys C and B are compared first, and C is greater, so the result is
  // 1.
  EXPECT_EQ(dict({{"A", NewNull(doc)}, {"C", NewNumber(doc, 1)}})
                ->Compare(dict({{"B", NewNumber(doc, 1)}})),
            1);
  // At the same key the values decide, since 1 < 2. A dictionary orders before a name.
  EXPECT_EQ(a1->Compare(dict({{"A", NewNumber(doc, 2)}})), -1);
  EXPECT_EQ(a1->Compare(NewName(doc, "A")), -1);
}

// The first entry or element comes with a First call and each later one with a Next call. A space
// in a key is written as #20.
TEST_F(CosContainers, WritersSeeEntriesAndElementsInOrder) {
  RecordingWriter writer;
  NewDict(doc)->Accept(writer);
  EXPECT_EQ(writer.calls, (std::vector<std::string>{"BeginDict", "EndDict"}));

  writer.calls.clear();
  const RefCPtr<Obj> dict = NewDict(doc);
  dict->Set("A B", NewNumber(doc, 1));
  dict->Set("Kids", array_of({4, 5}));
  dict->Accept(writer);
  EXPECT_EQ(writer.calls, (std::vector<std::string>{"BeginDict", "FirstEntry /A#20B 1",
                                                    "NextEntry /Kids [4 5]", "EndDict"}));
  EXPECT_TRUE(dict->IsDirty());  // the values were shown, but have not written themselves
  // A WalkingWriter pass leaves the dictionary clean, which the RecordingWriter pass did not.
  testing_support::WalkingWriter walker;
  dict->Accept(walker);
  EXPECT_FALSE(dict->IsDirty());

  writer.calls.clear();
  array_of({})->Accept(writer);
  array_of({7, 8, 9})->Accept(writer);
  EXPECT_EQ(writer.calls,
            (std::vector<std::string>{"BeginArray", "EndArray", "BeginArray", "FirstElement 7",
                                      "NextElement 8", "NextElement 9", "EndArray"}));
}

// The array is clean after both it and its element were written. A change to the element alone
// then makes the array dirty.
TEST_F(CosContainers, ADirtyElementMakesItsArrayDirty) {
  testing_support::WalkingWriter writer;
  const RefCPtr<Obj> inner = NewDict(doc);
  const RefCPtr<Obj> array = NewArray(doc);
  array->PushBack(inner);
  array->Accept(writer);
  inner->Accept(writer);
  EXPECT_FALSE(array->IsDirty());
  inner->Set("X", NewNull(doc));
  EXPECT_TRUE(array->IsDirty());
  inner->Accept(writer);
  EXPECT_TRUE(array->IsDirty());  // the array keeps the flag it took
}

// The dictionary becomes shared once it holds number, which the local handle also holds. The array
// becomes shared as soon as a second handle to it exists.
TEST_F(CosContainers, SharedWhenTheContainerOrAnyValueHasAnotherHolder) {
  const RefCPtr<Obj> number = NewNumber(doc, 1);
  const RefCPtr<Obj> dict = NewDict(doc);
  dict->Set("N", NewNumber(doc, 2));
  EXPECT_FALSE(dict->IsShared());
  dict->Set("M", number);
  EXPECT_TRUE(dict->IsShared());
  const RefCPtr<Obj> array = NewArray(doc);
  array->PushBack(NewNumber(doc, 3));
  EXPECT_FALSE(array->IsShared());
  const RefCPtr<Obj> second_handle = array;
  EXPECT_TRUE(array->IsShared());
}

// CopyFrom sets every entry of source, overwriting A while Z stays first, and returns the 3
// entries it set; the values are clones.
TEST_F(CosContainers, CopyFromAndMerge) {
  const RefCPtr<Obj> source = NewDict(doc);
  source->Set("A", NewNumber(doc, 1));
  source->Set("B", NewNumber(doc, 2));
  source->Set("C", NewNumber(doc, 3));

  const RefCPtr<Obj> copied = NewDict(doc);
  copied->Set("Z", NewName(doc, "Kept"));
  copied->Set("A", NewNumber(doc, 9));
  EXPECT_EQ(copied->CopyFrom(source), 3u);
  EXPECT_EQ(debug_text(copied), "<</Z /Kept /A 1 /B 2 /C 3>>");
  EXPECT_NE(copied->Get("A"), source->Get("A"));  // clones, not the same objects

  // Merge fills only keys that are absent or null here. B's null is replaced and, being set again,
  // moves to the end, while A and the indirect null at C stay, so 1 is returned.
  const RefCPtr<Obj> merged = NewDict(doc);
  merged->Set("A", NewNumber(doc, 9));
  merged->Set("B", NewNull(doc));
  merged->Set("C", doc->AddIndirect(NewNull(doc)));  // an indirect null is a value
  EXPECT_EQ(merged->Merge(source), 1u);
  EXPECT_EQ(debug_text(merged), "<</A 9 /C 2 0 R /B 2>>");

  // A dictionary copying or merging itself ends, and keeps its contents.
  EXPECT_EQ(source->CopyFrom(source), 3u);
  EXPECT_EQ(source->Merge(source), 0u);
  EXPECT_EQ(debug_text(source), "<</A 1 /B 2 /C 3>>");
}

// Clone into other_doc copies nested containers too, each owned by other_doc, and the copy still
// compares equal to the original.
TEST_F(CosContainers, ClonesAreDeepAndBelongToTheGivenDocument) {
  const RefCPtr<Obj> dict = NewDict(doc);
  dict->Set("Box", array_of({0, 0, 612, 792}));
  dict->Set("Name", NewName(doc, "Page"));
  const RefCPtr<Obj> copy = dict->Clone(other_doc);
  EXPECT_EQ(debug_text(copy), "<</Box [0 0 612 792] /Name /Page>>");
  EXPECT_EQ(copy->Get("Box")->GetDoc(), other_doc);
  EXPECT_NE(copy->Get("Box"), dict->Get("Box"));
  EXPECT_EQ(copy->Compare(dict), 0);
  // Another document cannot hold a reference into this one.
  dict->Set("Parent", doc->AddIndirect(NewDict(doc)));
  EXPECT_THROW(dict->Clone(other_doc), NotImplementedError);
}

// Each case is refused with the same message followed by the debug text of the dictionary offered.
// An indirect dictionary still prints as <<>>, while its reference prints as 2 0 R.
TEST_F(CosContainers, AStreamNeedsADirectDictionaryOfItsDocument) {
  const std::string message =
      "A stream's dictionary must be a direct dictionary in the same document.\n";
  const RefCPtr<Obj> indirect = NewDict(doc);
  const RefCPtr<Obj> reference = doc->AddIndirect(indirect);
  const struct {
    const char* what;
    RefCPtr<Obj> dict;
    std::string debug;
  } cases[] = {
      {"not a dictionary", NewNumber(doc, 1), "1"},
      {"indirect", indirect, "<<>>"},
      {"a reference", reference, "2 0 R"},
      {"another document's", NewDict(other_doc), "<<>>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      RefCPtr<Obj> stream(new Stream(doc, c.dict));
      ADD_FAILURE() << "nothing thrown";
    } catch (const BadStreamDictError& error) {
      EXPECT_EQ(std::string(error.what()), message + c.debug);
    }
  }
}

// Length 15 is the byte count of the stream text. The debug text shows the dictionary and "stream
// ..." without the data, while a writer's Stream call gets both.
TEST_F(CosContainers, AStreamShowsItsDictionaryAndData) {
  const RefCPtr<Obj> stream = stream_of("BT /F1 12 Tf ET");
  EXPECT_TRUE(stream->IsStream());
  EXPECT_FALSE(stream->IsDict());
  EXPECT_EQ(stream->Size(), 1u);
  EXPECT_FALSE(stream->IsEmpty());
  EXPECT_EQ(debug_text(stream->GetDict()), "<</Length 15>>");
  EXPECT_EQ(debug_text(stream), "<</Length 15>> stream ...");
  EXPECT_NE(stream->GetReaderFactory(), nullptr);
  RecordingWriter writer;
  stream->Accept(writer);
  EXPECT_EQ(writer.calls, (std::vector<std::string>{"Stream <</Length 15>> BT /F1 12 Tf ET"}));
  EXPECT_TRUE(stream->IsDirty());  // the Length number has not written itself
  testing_support::WalkingWriter walker;
  stream->Accept(walker);
  EXPECT_FALSE(stream->IsDirty());
  // Changing the dictionary after the clean pass makes the stream dirty again.
  stream->GetDict()->Set("Filter", NewName(doc, "FlateDecode"));
  EXPECT_TRUE(stream->IsDirty());
  // Two streams cannot be compared, but a stream orders after a number and before a string.
  EXPECT_THROW(stream->Compare(stream_of("x")), NotImplementedError);
  EXPECT_EQ(stream->Compare(NewNumber(doc, 1)), 1);
  EXPECT_EQ(stream->Compare(NewString(doc, "")), -1);
}

// A stream over in-memory bytes cannot be cloned. One whose factory is a SharableFactory can be
// cloned, but only within its own document.
TEST_F(CosContainers, OnlyStreamsOverAFileRangeCanBeCloned) {
  try {
    stream_of("data")->Clone();
    ADD_FAILURE() << "nothing thrown";
  } catch (const NotImplementedError& error) {
    EXPECT_STREQ(error.what(),
                 "The function (Non-file streams) Stream::Clone() has not yet been "
                 "implemented.");
  }
  const RefCPtr<Obj> sharable = stream_of("data", std::make_unique<SharableFactory>("data"));
  EXPECT_THROW(sharable->Clone(other_doc), NotImplementedError);
  const RefCPtr<Obj> copy = sharable->Clone();
  // The copy is a new indirect stream, reached through a reference.
  EXPECT_EQ(copy->GetKey().number, doc->NextObjectNumber() - 1);
  EXPECT_TRUE(copy->IsStream());
  // The new stream starts dirty and has its own dictionary with the same Length and data.
  EXPECT_TRUE(copy->Deref()->IsDirty());
  RecordingWriter writer;
  copy->Deref()->Accept(writer);
  EXPECT_EQ(writer.calls, (std::vector<std::string>{"Stream <</Length 4>> data"}));
  EXPECT_NE(copy->GetDict(), sharable->GetDict());
}

// The array holds a count on each element: 2 while the array lives, back to 1 once it is
// destroyed.
TEST_F(CosContainers, DroppingAContainerReleasesItsElements) {
  const RefCPtr<Obj> kept = NewNumber(doc, 1);
  Obj* const raw = kept.Get();
  {
    RefCPtr<Obj> array = NewArray(doc);
    array->PushBack(kept);
    array->PushBack(NewNumber(doc, 2));
    EXPECT_EQ(raw->RefCount(), 2);
  }
  EXPECT_EQ(raw->RefCount(), 1);
}

// Doc::New starts with the catalog as object 1, referenced from the trailer's Root, so the next
// free number is 2.
TEST_F(CosContainers, ADocumentOutlivesItsHandleWhileItsObjectsAreKept) {
  RefCPtr<Doc> built = Doc::New();
  Doc* const raw = built.Get();
  const RefCPtr<Obj> catalog = built->GetTrailer()->Get("Root");
  EXPECT_EQ(debug_text(built->GetTrailer()), "<</Root 1 0 R>>");
  EXPECT_EQ(built->NextObjectNumber(), 2u);
  EXPECT_TRUE(catalog->IsDict());
  // Dropping the only local handle does not free the document.
  built = {};
  // The catalog's reference holds the document, which holds the catalog.
  EXPECT_GT(raw->RefCount(), 0);
  EXPECT_EQ(catalog->GetDoc().Get(), raw);
  catalog->GetDoc()->Close();  // the leak check at exit sees everything freed
}

}  // namespace
}  // namespace Cos
