#include "engine_process.hpp"

#include "server/os_string.hpp"

namespace numerengine::testing {

numerel::ResponseWrapper exchange(platform::LocalStream& stream,
                                  const numerel::RequestWrapper& request) {
  return exchange_messages<numerel::ResponseWrapper>(stream, request);
}

numerel::RequestWrapper count_request(const std::filesystem::path& path, const std::string& id) {
  numerel::RequestWrapper request;
  request.set_id(id);
  request.set_uri("/nmv/countpages");
  *request.mutable_count_pages()->mutable_file_path() = numerlib::server::os_string_from_path(path);
  return request;
}

}  // namespace numerengine::testing
