#include "vitrel/ref_count_base.hpp"

#include "vitrel/assert.hpp"

namespace Cos {

void RefCountBase::Destroy() { delete this; }

std::int32_t RefCountBase::AddRef() { return ++m_count; }

std::int32_t RefCountBase::Release() {
  // A release without a count would leave a negative count and an object that never dies,
  // or one that some handle still uses after it is freed.
  VITREL_ASSERT(m_count > 0);
  const std::int32_t remaining = --m_count;
  if (remaining == 0) Destroy();
  return remaining;
}

}  // namespace Cos
