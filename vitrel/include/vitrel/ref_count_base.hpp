#pragma once
// The counting base of every PDF object and document of the library. The count is a plain
// integer: a document and its objects are used by one thread at a time.
#include <cstdint>

namespace Cos {

class RefCountBase {
 public:
  RefCountBase() = default;
  // Counted objects are shared by handle, never copied as values.
  RefCountBase(const RefCountBase&) = delete;
  RefCountBase& operator=(const RefCountBase&) = delete;
  virtual ~RefCountBase() = default;

  // Deletes the object through its virtual destructor, so each class frees itself.
  virtual void Destroy();

  // Returns the new count.
  std::int32_t AddRef();
  // Returns the new count; the object is gone when the count was 1 before the call.
  std::int32_t Release();

  std::int32_t RefCount() const { return m_count; }

 private:
  std::int32_t m_count = 0;
};

}  // namespace Cos
