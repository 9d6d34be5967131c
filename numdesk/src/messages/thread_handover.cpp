#include "messages/thread_handover.hpp"

#if defined(NUMEREL_TSAN)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace numdesk {
namespace {

#if defined(NUMEREL_TSAN)
// The window thread's queue, as the one lock that Qt takes for each of its events.
char window_queue;

class HandoverFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject*, QEvent*) override {
    __tsan_acquire(&window_queue);
    return false;
  }
};
#endif

}  // namespace

void MarkHandover() {
#if defined(NUMEREL_TSAN)
  __tsan_release(&window_queue);
#endif
}

void MarkAnswer([[maybe_unused]] const void* call) {
#if defined(NUMEREL_TSAN)
  __tsan_release(const_cast<void*>(call));
#endif
}

void TakeUpAnswer([[maybe_unused]] const void* call) {
#if defined(NUMEREL_TSAN)
  __tsan_acquire(const_cast<void*>(call));
#endif
}

void TakeUpHandovers([[maybe_unused]] QCoreApplication& application) {
#if defined(NUMEREL_TSAN)
  // An application's filters see every event of the objects on its thread first.
  application.installEventFilter(new HandoverFilter(&application));
#endif
}

}  // namespace numdesk
