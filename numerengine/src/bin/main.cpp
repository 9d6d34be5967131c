// numerengine: the stamping engine. Its commands arrive with the server work; until then it
// starts its logger and, given no command, does nothing.
#include "platform/log.hpp"

int main() {
  platform::log::init_from_environment();
  return 0;
}
