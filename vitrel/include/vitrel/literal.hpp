/*
 * Literal is the base of the four scalar kinds, Null, Number, String and Name. It holds the token
 * text and the stale flag, and each subclass adds its decoded value and the Kind by which it is
 * ordered against other kinds. The public subclass constructors take both value and text, while
 * the private four-argument ones also set the stale flag. A literal holds no other objects, so
 * only its own handle count and dirty flag decide IsShared and IsDirty.
 */
#pragma once
// Literal objects: the exact token text that is written, and the value it stands for. A
// stale value is decoded from the text when it is first asked for.
#include <cstdint>
#include <string>

#include "vitrel/obj.hpp"

namespace Cos {

class Literal : public Obj {
 public:
  bool IsShared() const override { return RefCount() > 1; }
  bool IsDirty() override { return m_dirty; }
  bool IsLiteral() const override { return true; }
  void WriteDebug(std::ostream& out) const override;
  bool IsEmpty() const override { return false; }
  // Every non-null literal counts as one non-empty item; Null overrides both to empty and zero.
  std::size_t Size() const override { return 1; }

  const std::string& Text() const { return m_text; }

 protected:
  Literal(RefCPtr<Doc> doc, std::string text, bool stale);

  std::string m_text;
  bool m_stale;
};

class Null : public Literal {
 public:
  explicit Null(RefCPtr<Doc> doc);

  RefCPtr<Obj> Clone(const RefCPtr<Doc>& doc) const override;
  int Compare(const RefCPtr<Obj>& other) override;
  bool IsNull() const override { return true; }
  bool IsEmpty() const override { return true; }
  std::size_t Size() const override { return 0; }
  std::vector<RefCPtr<Obj>> Values() override { return {}; }
  void Accept(DocWriter& writer) override;

 private:
  KindOrder Kind() const override { return KindOrder::Null; }
};

class Number : public Literal {
 public:
  Number(RefCPtr<Doc> doc, std::int32_t value, std::string text);
  Number(RefCPtr<Doc> doc, double value, std::string text);

  RefCPtr<Obj> Clone(const RefCPtr<Doc>& doc) const override;
  int Compare(const RefCPtr<Obj>& other) override;
  // Truncated toward zero; values beyond the 32-bit range saturate.
  std::int32_t GetInt() override;
  double GetDouble() override;
  void Accept(DocWriter& writer) override;

 private:
  Number(RefCPtr<Doc> doc, double value, std::string text, bool stale);
  KindOrder Kind() const override { return KindOrder::Number; }

  // Kept as a double even by the int32_t constructor; every 32-bit integer is exact in a double,
  // so no whole value is rounded on the way in.
  double m_value;
};

class String : public Literal {
 public:
  // `value` holds the decoded bytes and `text` the token as WriteString makes it: the bytes a)b
  // have the text (a\)b).
  String(RefCPtr<Doc> doc, std::string value, std::string text);

  RefCPtr<Obj> Clone(const RefCPtr<Doc>& doc) const override;
  int Compare(const RefCPtr<Obj>& other) override;
  bool IsString() const override { return true; }
  std::string GetString() override;
  void Accept(DocWriter& writer) override;

 private:
  String(RefCPtr<Doc> doc, std::string value, std::string text, bool stale);
  KindOrder Kind() const override { return KindOrder::String; }

  std::string m_value;
};

// A name such as A B has the token text /A#20B, since WriteName escapes the blank, so the value
// and its text are kept apart.
class Name : public Literal {
 public:
  // `value` is the decoded name without its slash.
  Name(RefCPtr<Doc> doc, std::string value, std::string text);

  RefCPtr<Obj> Clone(const RefCPtr<Doc>& doc) const override;
  int Compare(const RefCPtr<Obj>& other) override;
  bool IsName() const override { return true; }
  std::string GetName() override;
  void Accept(DocWriter& writer) override;

 private:
  Name(RefCPtr<Doc> doc, std::string value, std::string text, bool stale);
  KindOrder Kind() const override { return KindOrder::Name; }

  std::string m_value;
};

}  // namespace Cos
