// The desktop's copy of the schema agrees with the engine's on everything they share, and lacks
// exactly what only the engine declares.
#include <gmock/gmock.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "protoc_runner.hpp"
#include "server/numerel.pb.h"

namespace numerlib::server {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;

// The desktop's copy as protoc reads it, built into a pool of its own.
class SchemaCopies : public ::testing::Test {
 protected:
  // Asks protoc for the compiled descriptor of the desktop's copy, written to its standard output.
  // Without --include_imports the set holds numerel.proto alone, which the size check expects. The
  // file is built into pool_ rather than the generated pool, because the engine's types already
  // hold the same full names there.
  void SetUp() override {
    const testing::ProtocResult result =
        testing::run_protoc({"-I", testing::desktop_schema_dir().string(),
                             "--descriptor_set_out=/dev/stdout", "numerel.proto"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    google::protobuf::FileDescriptorSet set;
    ASSERT_TRUE(set.ParseFromString(result.out));
    ASSERT_EQ(set.file_size(), 1);
    // BuildFile returns null when the file cannot be built, for instance when it refers to a type
    // the pool lacks.
    desktop_ = pool_.BuildFile(set.file(0));
    ASSERT_NE(desktop_, nullptr);
  }

  const google::protobuf::FileDescriptor* engine_ = numerel::RequestWrapper::descriptor()->file();
  // pool_ owns what desktop_ points at, so desktop_ is valid only while the fixture lives.
  google::protobuf::DescriptorPool pool_;
  const google::protobuf::FileDescriptor* desktop_ = nullptr;
};

// Message and enumeration fields give their full type names, so a field that points at a
// differently named type shows as different. A scalar field gives the name of its kind, such as
// string.
std::string type_name(const FieldDescriptor* field) {
  if (field->message_type() != nullptr) return field->message_type()->full_name();
  if (field->enum_type() != nullptr) return field->enum_type()->full_name();
  return field->type_name();
}

// real_containing_oneof skips the synthetic oneof of a proto3 optional field, so such a field and
// a plain field both give the empty name.
std::string oneof_name(const FieldDescriptor* field) {
  return field->real_containing_oneof() != nullptr ? field->real_containing_oneof()->name() : "";
}

// Only the desktop's fields are walked, each looked up in the engine by its number, the value that
// goes on the wire, so the engine may have more fields. A failed ASSERT here returns from this
// call alone, not from the test. Nested types are matched by name and checked the same way; one
// the engine lacks arrives as null and fails the first assert.
void expect_same_fields(const Descriptor* desktop, const Descriptor* engine) {
  SCOPED_TRACE(desktop->full_name());
  ASSERT_NE(engine, nullptr);
  for (int i = 0; i < desktop->field_count(); ++i) {
    const FieldDescriptor* mine = desktop->field(i);
    // The lookup is by number rather than name, so a renamed field still pairs up and then fails
    // the name check.
    const FieldDescriptor* theirs = engine->FindFieldByNumber(mine->number());
    ASSERT_NE(theirs, nullptr) << mine->name();
    EXPECT_EQ(theirs->name(), mine->name());
    EXPECT_EQ(theirs->type(), mine->type()) << mine->name();
    EXPECT_EQ(theirs->label(), mine->label()) << mine->name();
    EXPECT_EQ(type_name(theirs), type_name(mine)) << mine->name();
    EXPECT_EQ(oneof_name(theirs), oneof_name(mine)) << mine->name();
  }
  for (int i = 0; i < desktop->nested_type_count(); ++i)
    expect_same_fields(desktop->nested_type(i),
                       engine->FindNestedTypeByName(desktop->nested_type(i)->name()));
}

TEST_F(SchemaCopies, AgreeOnEverySharedFieldAndEnumerationValue) {
  EXPECT_EQ(desktop_->package(), engine_->package());
  for (int i = 0; i < desktop_->message_type_count(); ++i) {
    const Descriptor* desktop = desktop_->message_type(i);
    expect_same_fields(desktop, engine_->FindMessageTypeByName(desktop->name()));
  }
  for (int i = 0; i < desktop_->enum_type_count(); ++i) {
    const auto* desktop = desktop_->enum_type(i);
    const auto* engine = engine_->FindEnumTypeByName(desktop->name());
    ASSERT_NE(engine, nullptr) << desktop->name();
    // Equal counts, together with the lookup below, make each shared enumeration match value for
    // value. Messages, by contrast, may differ by engine-only fields.
    EXPECT_EQ(engine->value_count(), desktop->value_count()) << desktop->name();
    for (int j = 0; j < desktop->value_count(); ++j) {
      const auto* value = engine->FindValueByNumber(desktop->value(j)->number());
      ASSERT_NE(value, nullptr) << desktop->value(j)->name();
      EXPECT_EQ(value->name(), desktop->value(j)->name());
    }
  }
}

// Gathers the top-level messages and enumerations the desktop lacks, and the fields of shared
// top-level messages that it lacks by number, written as "Message.field". The fixed list then
// fails if the engine gains another such member or the desktop gains one of these. Nested types
// are not examined.
TEST_F(SchemaCopies, OnlyTheEngineDeclaresTheEngineOnlyMembersAndTypes) {
  std::set<std::string> engine_only;
  for (int i = 0; i < engine_->message_type_count(); ++i) {
    const Descriptor* engine = engine_->message_type(i);
    const Descriptor* desktop = desktop_->FindMessageTypeByName(engine->name());
    // A message the desktop lacks is listed once, not field by field.
    if (desktop == nullptr) {
      engine_only.insert(engine->name());
      continue;
    }
    for (int j = 0; j < engine->field_count(); ++j)
      if (desktop->FindFieldByNumber(engine->field(j)->number()) == nullptr)
        engine_only.insert(engine->name() + "." + engine->field(j)->name());
  }
  for (int i = 0; i < engine_->enum_type_count(); ++i)
    if (desktop_->FindEnumTypeByName(engine_->enum_type(i)->name()) == nullptr)
      engine_only.insert(engine_->enum_type(i)->name());

  EXPECT_THAT(
      engine_only,
      ::testing::UnorderedElementsAre(
          "RequestWrapper.parse_stamp", "RequestWrapper.web_stamp", "RequestWrapper.append_zip",
          "ResponseWrapper.parse_stamp", "ResponseWrapper.web_stamp", "ResponseWrapper.append_zip",
          "StampSegment", "VariableStamp", "ParseStampRequest", "ParseStampResponse",
          "WebStampRequest", "WebStampResponse", "AppendZipRequest", "AppendZipResponse",
          "StampSegmentKind", "WebStampWhichPages"));
}

}  // namespace
}  // namespace numerlib::server
