// A desktop in miniature for the test of the pool at exit: it starts the process's pool (the
// engine that NUMERENGINE_EXE names), lends every engine, leaves a page count of the file given
// on its command line unread on one of them, prints the engines' process ids and returns.
#include <cstdio>
#include <thread>

#include "platform/utf8.hpp"
#include "pool/engine_pool.hpp"
#include "protocol/os_string_units.hpp"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  numdesk::EnginePool& pool = numdesk::EnginePool::instance();
  pool.startAll();
  std::vector<std::uint64_t> ids;
  while (ids.size() < numdesk::EnginePool::kEngineCount) {
    if (const std::uint64_t id = pool.acquire())
      ids.push_back(id);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  numerel::RequestWrapper request;
  request.set_uri("/nmv/countpages");
  *request.mutable_count_pages()->mutable_file_path() =
      numdesk::ToOsString(platform::bytes_to_utf16(argv[1]));
  pool.send(request, ids.front());
  for (std::uint64_t id : ids) std::printf("%d\n", pool.lookup(id)->process.pid());
  return 0;
}
