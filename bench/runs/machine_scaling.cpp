// What this machine gives five processes that work at once, against one: the kinds of work a
// save is made of, each timed in one process and then in five side by side, each process
// doing as much as the one did alone. A slowdown of 1.00 means the work scales; five engines
// cannot run a list faster than the slowdowns of their work allow.
//   machine_scaling FOLDER     (FOLDER on the disk the documents lie on)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Work {
  const char* name;
  int rounds;
  // Sets up in the process that runs it; returns what one round does.
  std::function<std::function<void()>(int process)> prepare;
};

// Seconds for `processes` processes to run `work.rounds` rounds each, all started together.
double Run(const Work& work, int processes) {
  int go[2];
  if (::pipe(go) != 0) return -1;
  std::vector<pid_t> children;
  for (int p = 0; p < processes; ++p) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(go[1]);
      const auto round = work.prepare(p);
      char start;
      if (::read(go[0], &start, 1) != 0) _exit(2);  // all begin when the pipe closes
      for (int i = 0; i < work.rounds; ++i) round();
      _exit(0);
    }
    children.push_back(child);
  }
  ::close(go[0]);
  ::usleep(200'000);  // every child set up
  const auto begun = Clock::now();
  ::close(go[1]);
  bool ok = true;
  for (const pid_t child : children) {
    int status = 0;
    ok = ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0 && ok;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - begun).count();
  return ok ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: machine_scaling FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const std::string shared = (folder / "shared-32k").string();
  {
    const std::string bytes(32 * 1024, 'j');
    FILE* file = std::fopen(shared.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) return 1;
    std::fclose(file);
  }

  const std::vector<Work> works = {
      {"arithmetic", 2'000'000,
       [](int) {
         return [x = std::uint64_t{1}]() mutable {
           for (int i = 0; i < 64; ++i) x = x * 6364136223846793005ULL + 1442695040888963407ULL;
           asm volatile("" : : "r"(x));
         };
       }},
      {"read 32 KB of one file all read (journal lookup)", 20'000,
       [shared](int) {
         const int fd = ::open(shared.c_str(), O_RDONLY | O_CLOEXEC);
         return [fd, buffer = std::vector<char>(33 * 1024)]() mutable {
           if (::pread(fd, buffer.data(), buffer.size(), 0) <= 0) _exit(1);
         };
       }},
      {"touch 64 KB of new memory (page faults)", 2'000,
       [](int) {
         return [] {
           const std::size_t size = 64 * 1024;
           void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                              -1, 0);
           if (map == MAP_FAILED) _exit(1);
           for (std::size_t at = 0; at < size; at += 4096) static_cast<char*>(map)[at] = 1;
           ::munmap(map, size);
         };
       }},
      {"write 1 KB on the disk, synced (a journal record)", 300,
       [folder](int process) {
         const std::string name = (folder / ("record-" + std::to_string(process))).string();
         const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
         const std::string laid_out(32 * 1024, '\0');
         if (fd < 0 || ::pwrite(fd, laid_out.data(), laid_out.size(), 0) < 0 || ::fsync(fd) != 0)
           _exit(1);
         return [fd, at = 0, record = std::string(1024, 'r')]() mutable {
           iovec part{record.data(), record.size()};
           if (::pwritev2(fd, &part, 1, (at++ % 32) * 1024, RWF_DSYNC) < 0) _exit(1);
         };
       }},
  };

  std::printf("%-52s %12s %12s %9s\n", "work (a round)", "one, us", "five, us", "slowdown");
  for (const Work& work : works) {
    const double one = Run(work, 1);
    const double five = Run(work, 5);
    if (one < 0 || five < 0) {
      std::fprintf(stderr, "%s failed\n", work.name);
      return 1;
    }
    std::printf("%-52s %12.2f %12.2f %9.2f\n", work.name, one / work.rounds * 1e6,
                five / work.rounds * 1e6, five / one);
  }
  for (int p = 0; p < 5; ++p) std::filesystem::remove(folder / ("record-" + std::to_string(p)));
  std::filesystem::remove(shared);
  return 0;
}
