// The shared settings key, read back through separate QSettings objects on the same file: what
// another instance of the program would see.
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

#include "settings/registry.hpp"

namespace numdesk {
namespace {

// The organization and application name the settings file shared by every object in these tests;
// the group is the section within it.
const QString kOrganization = QStringLiteral("Tallowmere");
const QString kApplication = QStringLiteral("NumerelRegistryTest");
const QString kGroup = QStringLiteral("1.0");

// Another process's view of the same values.
QVariant StoredValue(const QString& name) {
  // Opened on the same organization, application and group as the fixture's registry, in native
  // format at user scope.
  QSettings other(QSettings::NativeFormat, QSettings::UserScope, kOrganization, kApplication);
  other.beginGroup(kGroup);
  return other.value(name);
}

void StoreValue(const QString& name, const QVariant& value) {
  QSettings other(QSettings::NativeFormat, QSettings::UserScope, kOrganization, kApplication);
  other.beginGroup(kGroup);
  other.setValue(name, value);
}

class RegistryTest : public testing::Test {
 protected:
  // Removes the file, so every test starts with no stored values.
  void TearDown() override { QFile::remove(registry.FileName()); }
  // true gives a key with a file that can be written; false, as in RegistryWithoutKey, gives one
  // that only reads defaults.
  CVORegistry registry{kOrganization, kApplication, kGroup, true};
};

TEST_F(RegistryTest, AMissingDwordReadsAsItsDefaultWhichIsWrittenBack) {
  // A missing value returns its default and stores it.
  EXPECT_EQ(registry.GetDWORD("show_warning", 1), 1);
  EXPECT_EQ(StoredValue("show_warning").toInt(), 1);

  // With kNoWriteBack as the default it is returned but not stored.
  EXPECT_EQ(registry.GetDWORD("marker", CVORegistry::kNoWriteBack), CVORegistry::kNoWriteBack);
  EXPECT_FALSE(StoredValue("marker").isValid());
}

TEST_F(RegistryTest, AStoredZeroIsNotTheDefault) {
  // A stored 0 is a value and is returned instead of the default 1.
  ASSERT_TRUE(registry.SetDWORD("pagecount", 0));
  EXPECT_EQ(registry.GetDWORD("pagecount", 1), 0);
}

TEST_F(RegistryTest, DwordsAreThirtyTwoBitsAndTextIsNoNumber) {
  struct Case {
    QVariant stored;
    std::int32_t read;
  };
  // 0xFFFFFFFF keeps its 32 bits and reads as -1; 0x100000000 does not fit and falls back to 7, as
  // "abc" does.
  const Case cases[] = {
      {QStringLiteral("12"), 12},
      {qlonglong{0xFFFFFFFF}, -1},  // written unsigned by another tool
      {qlonglong{-5}, -5},
      {QStringLiteral("abc"), 7},   // not a number: the default, written back
      {qlonglong{0x100000000}, 7},  // wider than 32 bits
  };
  for (const Case& c : cases) {
    StoreValue("value", c.stored);
    EXPECT_EQ(registry.GetDWORD("value", 7), c.read) << c.stored.toString().toStdString();
  }
  // The last case wrote the default 7 over the wider value.
  EXPECT_EQ(StoredValue("value").toInt(), 7);
}

TEST_F(RegistryTest, StringsWithAndWithoutDefault) {
  EXPECT_EQ(registry.GetString("nextfile"), QString());
  EXPECT_FALSE(StoredValue("nextfile").isValid());

  EXPECT_EQ(registry.GetString("name", QStringLiteral("fallback")), "fallback");
  EXPECT_EQ(StoredValue("name").toString(), "fallback");

  // A number names a string resource, which is the default.
  EXPECT_EQ(registry.GetString("title", 128), "Numerel");
  EXPECT_EQ(StoredValue("title").toString(), "Numerel");

  // Twelve UTF-16 units with a NUL after "before"; GetString returns only the part before the NUL.
  StoreValue("cut", QString::fromUtf16(u"before\0after", 12));
  EXPECT_EQ(registry.GetString("cut"), "before");
}

TEST_F(RegistryTest, AHandOverFromAnotherInstanceIsSeenAtOnce) {
  EXPECT_EQ(registry.GetString("nextfile"), QString());
  // A second object on the same file stands for another running instance; its writes are seen by
  // the first without reopening.
  CVORegistry second_instance(kOrganization, kApplication, kGroup, true);
  ASSERT_TRUE(second_instance.SetString("nextfile", QStringLiteral("/docs/r\u00e9port.pdf")));
  ASSERT_TRUE(second_instance.SetDWORD("todo", 2));
  EXPECT_EQ(registry.GetString("nextfile"), QStringLiteral("/docs/r\u00e9port.pdf"));
  EXPECT_EQ(registry.GetDWORD("todo", 0), 2);

  // DeleteValue returns true only when a value was there, so the second delete returns false.
  EXPECT_TRUE(registry.DeleteValue("nextfile"));
  EXPECT_FALSE(second_instance.DeleteValue("nextfile"));
  EXPECT_EQ(second_instance.GetString("nextfile"), QString());
}

TEST(RegistryWithoutKey, ReadsDefaultsAndWritesNothing) {
  // false: no key is made, so reads give defaults and every write or delete returns false.
  CVORegistry missing(kOrganization, QStringLiteral("NumerelNeverCreated"), kGroup, false);
  EXPECT_EQ(missing.GetDWORD("show_warning", 1), 1);
  EXPECT_EQ(missing.GetString("name", QStringLiteral("x")), "x");
  EXPECT_FALSE(missing.SetDWORD("show_warning", 0));
  EXPECT_FALSE(missing.SetString("name", QStringLiteral("y")));
  EXPECT_FALSE(missing.DeleteValue("name"));
  EXPECT_EQ(missing.FileName(), QString());
}

}  // namespace
}  // namespace numdesk
