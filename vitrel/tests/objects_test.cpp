/*
 * Exercises the object model's literals (names, numbers, reals, strings, null) and the references
 * that doc->AddIndirect returns. Each test reads an object's token text through debug_text and its
 * value through the typed accessors, and checks the error thrown when an operation does not fit
 * the kind. Further tests cover the total order that Compare gives within and across kinds, how
 * references forward calls to their target, how cloning works, and what objects show to a writer.
 * Every test runs on the DocTest fixture, through the doc and other_doc it supplies.
 */
#include <climits>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "object_fixtures.hpp"
#include "vitrel/array.hpp"
#include "vitrel/errors.hpp"
#include "vitrel/literal.hpp"
#include "vitrel/obj_ref.hpp"

namespace Cos {
namespace {

using testing_support::debug_text;
using testing_support::RecordingWriter;

// Adds nothing to DocTest; it gives these tests their own suite name.
class CosObjects : public testing_support::DocTest {};

// Token text and value differ for names and strings. A name escapes a space as #20 but GetName
// returns the raw "A B". A string escapes its parentheses with backslashes but GetString returns
// the bare bytes.
TEST_F(CosObjects, LiteralsKeepTheirTokenTextAndValue) {
  const RefCPtr<Obj> type = NewName(doc, "Type");
  EXPECT_EQ(debug_text(type), "/Type");
  EXPECT_EQ(type->GetName(), "Type");
  const RefCPtr<Obj> spaced = NewName(doc, "A B");
  EXPECT_EQ(debug_text(spaced), "/A#20B");
  EXPECT_EQ(spaced->GetName(), "A B");

  const RefCPtr<Obj> minus_three = NewNumber(doc, -3);
  EXPECT_EQ(debug_text(minus_three), "-3");
  EXPECT_EQ(minus_three->GetDouble(), -3.0);
  EXPECT_EQ(minus_three->GetInt(), -3);
  // A real keeps its full double, while its token text is rounded: 595.275589944 is shown as
  // 595.27559, and 612 is shown without a decimal point.
  const RefCPtr<Obj> a4_width = NewReal(doc, 595.275589944);
  EXPECT_EQ(debug_text(a4_width), "595.27559");
  EXPECT_EQ(a4_width->GetDouble(), 595.275589944);
  EXPECT_EQ(debug_text(NewReal(doc, 612)), "612");

  const RefCPtr<Obj> text = NewString(doc, "a(b)");
  EXPECT_EQ(debug_text(text), "(a\\(b\\))");
  EXPECT_EQ(text->GetString(), "a(b)");
  EXPECT_EQ(debug_text(NewNull(doc)), "null");
}

// GetInt drops the fraction toward zero, so -2.75 gives -2 and not -3. Values outside 32 bits
// clamp: 3e10 is above 2147483647, so it yields INT32_MAX.
TEST_F(CosObjects, GetIntTruncatesTowardZeroAndSaturates) {
  const struct {
    double value;
    const char* text;
    std::int32_t result;
  } cases[] = {{2.75, "2.75", 2},
               {-2.75, "-2.75", -2},
               {3e10, "30000000000", INT32_MAX},
               {-3e10, "-30000000000", INT32_MIN}};
  for (const auto& c : cases) {
    // Built directly, a Number takes its token text from the caller. The text "30000000000" is
    // kept as written even though GetInt clamps the value.
    RefCPtr<Obj> number(new Number(doc, c.value, c.text));
    EXPECT_EQ(number->GetInt(), c.result) << c.text;
    EXPECT_EQ(debug_text(number), c.text);
  }
}

// Null counts as a literal and as empty, with size 0 and no values. Any other single literal has
// size 1, and Values holds the object itself.
TEST_F(CosObjects, KindTestsSizesAndValues) {
  const RefCPtr<Obj> null = NewNull(doc);
  EXPECT_TRUE(null->IsNull());
  EXPECT_TRUE(null->IsLiteral());
  EXPECT_TRUE(null->IsEmpty());
  EXPECT_EQ(null->Size(), 0u);
  EXPECT_TRUE(null->Values().empty());

  const RefCPtr<Obj> name = NewName(doc, "N");
  EXPECT_TRUE(name->IsName());
  EXPECT_FALSE(name->IsString());
  EXPECT_FALSE(name->IsNull());
  EXPECT_FALSE(name->IsEmpty());
  EXPECT_EQ(name->Size(), 1u);
  ASSERT_EQ(name->Values().size(), 1u);
  EXPECT_EQ(name->Values()[0], name);

  const RefCPtr<Obj> string = NewString(doc, "s");
  EXPECT_TRUE(string->IsString());
  EXPECT_FALSE(string->IsName());
  EXPECT_FALSE(NewNumber(doc, 1)->IsArray());
  EXPECT_FALSE(NewNumber(doc, 1)->IsDict());
  EXPECT_FALSE(NewNumber(doc, 1)->IsStream());
}

// Each case calls an operation that does not fit the object's kind. The message is one line naming
// what was expected, then the token text of the object at fault. For CopyFrom with a number as the
// source, the source is named, not the dictionary.
TEST_F(CosObjects, OperationsOfAnotherKindThrowWithTheObjectAsCulprit) {
  const RefCPtr<Obj> twelve = NewNumber(doc, 12);
  const RefCPtr<Obj> dict = NewDict(doc);
  const struct {
    const char* what;
    std::function<void()> call;
    std::string message;
  } cases[] = {
      {"GetName", [&] { twelve->GetName(); }, "Expecting name.\n12"},
      {"GetInt", [&] { NewName(doc, "Type")->GetInt(); }, "Expecting integer.\n/Type"},
      {"GetDouble", [&] { NewString(doc, "x")->GetDouble(); }, "Expecting double.\n(x)"},
      {"GetString", [&] { twelve->GetString(); }, "Expecting string.\n12"},
      {"GetBool", [&] { twelve->GetBool(); }, "Expecting bool.\n12"},
      {"GetDict", [&] { twelve->GetDict(); }, "This object does not have a dictionary.\n12"},
      {"At", [&] { twelve->At(0); }, "Expecting an array.\n12"},
      {"PushBack", [&] { dict->PushBack(NewNull(doc)); }, "Expecting an array.\n<<>>"},
      {"PushFront", [&] { twelve->PushFront(NewNull(doc)); }, "Expecting an array.\n12"},
      {"Get", [&] { twelve->Get("A"); }, "Expecting a dictionary.\n12"},
      {"Has", [&] { twelve->Has("A"); }, "Expecting a dictionary.\n12"},
      {"Set", [&] { NewArray(doc)->Set("A", twelve); }, "Expecting a dictionary.\n[]"},
      {"CopyFrom", [&] { twelve->CopyFrom(dict); }, "Expecting a dictionary.\n12"},
      {"CopyFrom source", [&] { dict->CopyFrom(twelve); }, "Expecting a dictionary.\n12"},
      {"Merge", [&] { twelve->Merge(dict); }, "Expecting a dictionary.\n12"},
      {"Begin", [&] { twelve->Begin(); }, "Expecting a dictionary.\n12"},
      {"End", [&] { twelve->End(); }, "Expecting a dictionary.\n12"},
      {"SetReaderFactory", [&] { dict->SetReaderFactory(nullptr); }, "Expecting a stream.\n<<>>"},
      {"GetReaderFactory", [&] { twelve->GetReaderFactory(); }, "Expecting a stream.\n12"},
      {"GetKey", [&] { twelve->GetKey(); }, "Cannot get the ObjKey of a direct object.\n12"},
      {"GetOffset", [&] { twelve->GetOffset(); }, "The offset of this object is not tracked.\n12"},
      {"SetOffset", [&] { twelve->SetOffset(5); }, "The offset of this object is not tracked.\n12"},
  };
  // SCOPED_TRACE tags any failure with the case name. A call that returns normally is recorded by
  // ADD_FAILURE.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      ADD_FAILURE() << "nothing thrown";
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
  // The same failures are also thrown as their specific Error subclasses, so callers can catch by
  // kind.
  EXPECT_THROW(twelve->GetName(), NotNameError);
  EXPECT_THROW(twelve->At(0), NotArrayError);
  EXPECT_THROW(twelve->Get("A"), NotDictError);
  EXPECT_THROW(twelve->GetReaderFactory(), NotStreamError);
}

// The target object and the reference that AddIndirect returns report the same key, {2, 0}. Only
// the target takes the offset that was set: the reference still reports 0.
TEST_F(CosObjects, IndirectObjectsHaveAKeyAndAnOffset) {
  const RefCPtr<Obj> number = NewNumber(doc, 7);
  const RefCPtr<Obj> reference = doc->AddIndirect(number);
  EXPECT_EQ(number->GetKey(), (ObjKey{2, 0}));
  EXPECT_EQ(reference->GetKey(), (ObjKey{2, 0}));
  number->SetOffset(1234);
  EXPECT_EQ(number->GetOffset(), 1234u);
  // A reference keeps an offset of its own.
  EXPECT_EQ(reference->GetOffset(), 0u);
  EXPECT_EQ(debug_text(reference), "2 0 R");
}

// Compare returns -1, 0 or 1. Numbers compare by value whatever their token text, so "1" equals
// "1.0".
TEST_F(CosObjects, CompareWithinAndAcrossKinds) {
  const RefCPtr<Obj> one(new Number(doc, 1, "1"));
  const RefCPtr<Obj> one_point_zero(new Number(doc, 1.0, "1.0"));
  EXPECT_EQ(one->Compare(one_point_zero), 0);
  EXPECT_EQ(NewNumber(doc, 1)->Compare(NewNumber(doc, 2)), -1);
  EXPECT_EQ(NewNumber(doc, 2)->Compare(NewNumber(doc, 1)), 1);
  EXPECT_EQ(NewNull(doc)->Compare(NewNull(doc)), 0);
  EXPECT_EQ(NewNull(doc)->Compare(one), -1);
  EXPECT_EQ(one->Compare(NewNull(doc)), 1);
  // Bytes compare as unsigned, a prefix first.
  EXPECT_EQ(NewString(doc, "a")->Compare(NewString(doc, "\xE9")), -1);
  EXPECT_EQ(NewString(doc, "ab")->Compare(NewString(doc, "a")), 1);
  EXPECT_EQ(NewString(doc, "ab")->Compare(NewString(doc, "ab")), 0);
  EXPECT_EQ(NewName(doc, "A")->Compare(NewName(doc, "B")), -1);

  // Array < DictBase < Name < Null < Number < String.
  const RefCPtr<Obj> in_kind_order[] = {NewArray(doc), NewDict(doc),       NewName(doc, "Z"),
                                        NewNull(doc),  NewNumber(doc, -5), NewString(doc, "")};
  // Checks every ordered pair against the kind order given above. For example, i=0 (array) against
  // j=5 (string) must give -1, and the diagonal must give 0.
  for (std::size_t i = 0; i < std::size(in_kind_order); ++i) {
    for (std::size_t j = 0; j < std::size(in_kind_order); ++j) {
      const int expected = i < j ? -1 : (i > j ? 1 : 0);
      EXPECT_EQ(in_kind_order[i]->Compare(in_kind_order[j]), expected) << i << " " << j;
    }
  }
}

// Two references with the same key compare equal without a lookup. References with different keys
// must be looked up, and key 98 is unknown, so the comparison throws.
TEST_F(CosObjects, ReferencesCompareByKeyOrByWhatTheyReferTo) {
  // Two references to one key are equal without a lookup, even of a key nobody holds.
  const RefCPtr<Obj> missing(new ObjRef(doc, {99, 0}));
  const RefCPtr<Obj> missing_too(new ObjRef(doc, {99, 0}));
  EXPECT_EQ(missing->Compare(missing_too), 0);
  // Nothing has been written yet, so the cross-reference table knows no number.
  EXPECT_THROW(missing->Compare(RefCPtr<Obj>(new ObjRef(doc, {98, 0}))), XRefTableException);

  // A reference compares as its target in either direction. A reference to 5 equals a direct 5,
  // and a direct 6 sorts after it.
  const RefCPtr<Obj> five = doc->AddIndirect(NewNumber(doc, 5));
  EXPECT_EQ(five->Compare(NewNumber(doc, 5)), 0);
  EXPECT_EQ(NewNumber(doc, 5)->Compare(five), 0);
  EXPECT_EQ(NewNumber(doc, 6)->Compare(five), 1);
  EXPECT_EQ(NewNull(doc)->Compare(five), -1);
}

// Kind tests such as IsNull, IsEmpty and IsLiteral are forwarded to the target, but IsString is
// not. Value accessors and array operations also reach the target, and errors name the target's
// text.
TEST_F(CosObjects, ReferencesForwardMostOperations) {
  const RefCPtr<Obj> to_null = doc->AddIndirect(NewNull(doc));
  const RefCPtr<Obj> to_string = doc->AddIndirect(NewString(doc, "label"));
  EXPECT_TRUE(to_null->IsNull());
  EXPECT_TRUE(to_null->IsEmpty());
  EXPECT_FALSE(to_string->IsString());  // answered by the reference itself
  EXPECT_TRUE(to_string->IsLiteral());
  EXPECT_EQ(to_string->GetString(), "label");
  EXPECT_EQ(to_string->Size(), 1u);
  EXPECT_FALSE(to_string->IsDirty());
  EXPECT_EQ(to_string->Deref()->GetKey(), to_string->GetKey());
  EXPECT_TRUE(to_string->Deref()->IsString());
  try {
    to_string->GetInt();
    ADD_FAILURE() << "nothing thrown";
  } catch (const NotIntegerError& error) {
    EXPECT_STREQ(error.what(), "Expecting integer.\n(label)");  // the target is the culprit
  }
  const RefCPtr<Obj> to_array = doc->AddIndirect(NewArray(doc));
  to_array->PushBack(NewNumber(doc, 1));
  EXPECT_EQ(debug_text(to_array->Deref()), "[1]");
  EXPECT_EQ(debug_text(to_array->At(0)), "1");
  // Forwarding needs the target, so a reference to an unknown number throws even for a simple kind
  // test.
  EXPECT_THROW(RefCPtr<Obj>(new ObjRef(doc, {50, 0}))->IsNull(), XRefTableException);
}

// Clone(other_doc) makes a direct, dirty copy that belongs to the given document and compares
// equal to a fresh name there.
TEST_F(CosObjects, ClonesAreDirectDirtyAndOfTheGivenDocument) {
  const RefCPtr<Obj> name = NewName(doc, "BatesFont1");
  const RefCPtr<Obj> copy = name->Clone(other_doc);
  EXPECT_EQ(copy->GetDoc(), other_doc);
  EXPECT_EQ(copy->Compare(NewName(other_doc, "BatesFont1")), 0);
  EXPECT_EQ(debug_text(copy), "/BatesFont1");
  EXPECT_TRUE(copy->IsDirty());

  // A clone of a contained object can go into another array.
  const RefCPtr<Obj> number = NewNumber(doc, 3);
  NewArray(doc)->PushBack(number);
  EXPECT_NO_THROW(NewArray(doc)->PushBack(number->Clone()));

  // Within its own document, a cloned reference keeps the same key. Cloning a reference into
  // another document throws NotImplementedError with the message below.
  const RefCPtr<Obj> reference = doc->AddIndirect(NewDict(doc));
  EXPECT_EQ(reference->Clone()->GetKey(), reference->GetKey());
  try {
    reference->Clone(other_doc);
    ADD_FAILURE() << "nothing thrown";
  } catch (const NotImplementedError& error) {
    EXPECT_STREQ(error.what(),
                 "The function (Across different docs) ObjRef::Clone() has not yet been "
                 "implemented.");
  }
}

// Accept calls the writer method matching the kind; RecordingWriter logs each call as text. The
// name "A/B" is shown with its slash escaped as #2f. After these visits the four literals read as
// not dirty, while a freshly made number reads as dirty.
TEST_F(CosObjects, LiteralsAndReferencesShowThemselvesToTheWriter) {
  RecordingWriter writer;
  const RefCPtr<Obj> objects[] = {NewNull(doc), NewNumber(doc, 12), NewString(doc, "a b"),
                                  NewName(doc, "A/B"), doc->AddIndirect(NewNull(doc))};
  for (const RefCPtr<Obj>& obj : objects) obj->Accept(writer);
  EXPECT_EQ(writer.calls, (std::vector<std::string>{"Null", "Number 12", "String (a b)",
                                                    "Name /A#2fB", "Ref 2 0"}));
  for (std::size_t i = 0; i < 4; ++i) EXPECT_FALSE(objects[i]->IsDirty()) << i;
  EXPECT_TRUE(NewNumber(doc, 1)->IsDirty());
}

// IsShared turns true once a second handle holds the same literal.
TEST_F(CosObjects, ALiteralIsSharedWhenMoreThanOneHandleHoldsIt) {
  const RefCPtr<Obj> number = NewNumber(doc, 1);
  EXPECT_FALSE(number->IsShared());
  const RefCPtr<Obj> second = number;
  EXPECT_TRUE(number->IsShared());
}

}  // namespace
}  // namespace Cos
