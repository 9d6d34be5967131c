/*
 * Uses CLI11 to parse the engine's command line into at most one of three subcommands and runs it.
 * run-server and connect-to-server go to the pipe server code. count-pages goes to a local helper
 * that fills a page count request and prints the count on standard output. Every branch gets the
 * same memory ceiling. Any failure is printed on standard error after standard output is flushed,
 * with exit code 1.
 */
#include "bin/command_line.hpp"

#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "platform/request_memory.hpp"

#include "server/count_pages.hpp"
#include "server/error_description.hpp"
#include "server/os_string.hpp"
#include "server/pipe_server.hpp"

namespace numerengine {
namespace {

// Calls the server's page counter directly, under a memory scope sized by the ceiling.
platform::Result<void> count_pages(const std::string& file_name, std::size_t memory_ceiling) {
  numerel::CountPagesRequest request;
  *request.mutable_file_path() = numerlib::server::os_string_from_path(file_name);
  // Constructed before the count, so everything the count allocates falls under this ceiling.
  const platform::RequestMemory memory(memory_ceiling);
  auto response = server::count_file_pages(request);
  // Checked before the response, so a request that passed its ceiling reports the memory error
  // even if the count itself also failed.
  if (memory.exceeded()) return platform::fail(platform::request_memory_error());
  if (!response) return platform::fail(std::move(response.error()));
  fmt::print("{}\n", response->page_count());
  return {};
}

}  // namespace

int run_command_line(int argc, char** argv, std::size_t memory_ceiling) {
  CLI::App app("", "numerengine");
  // Zero or one subcommand: a bare command line parses and runs nothing.
  app.require_subcommand(0, 1);
  std::string run_server_pipe, file_name, connect_pipe;
  CLI::App* run_server =
      app.add_subcommand("run-server", "Runs a pipe server and waits for clients to connect");
  run_server->add_option("pipe-name", run_server_pipe)->required();
  CLI::App* count = app.add_subcommand("count-pages", "Counts the pages in a PDF file");
  count->add_option("file-name", file_name)->required();
  CLI::App* connect = app.add_subcommand("connect-to-server", "Connect to a pipe server.");
  connect->add_option("pipe-name", connect_pipe)->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 prints its message or help and returns the code for it, which becomes the exit status.
    return app.exit(error);
  }

  // With no command none of the branches below runs, so result keeps its default value.
  platform::Result<void> result;
  if (run_server->parsed())
    result = server::run_server(run_server_pipe, memory_ceiling);
  else if (connect->parsed())
    result = server::connect_to_server(connect_pipe, memory_ceiling);
  else if (count->parsed())
    result = count_pages(file_name, memory_ceiling);
  if (result) return 0;
  // Output already written to standard output appears before the error line when both share a
  // terminal.
  std::fflush(stdout);
  fmt::print(stderr, "Error: {}\n", server::describe_error(result.error()));
  return 1;
}

}  // namespace numerengine
