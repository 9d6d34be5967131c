#include "checker/expand_folders.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QSet>

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <string>

#include "checker/folder_identity.hpp"
#include "platform/ascii_case.hpp"
#include "progress/progress_reporter.hpp"
#include "settings/local_path.hpp"
#include "text/path_join.hpp"

namespace numdesk {
namespace {

constexpr int kSearchingText = 129;  // "Searching %s"

constexpr std::array<std::string_view, 5> kDocumentExtensions = {".pdf", ".tif", ".tiff", ".jpeg",
                                                                 ".jpg"};

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

// Whether a file name ends in ".pdf", ".tif", ".tiff", ".jpeg" or ".jpg", in any case.
bool HasDocumentExtension(std::string_view name) {
  return std::ranges::any_of(kDocumentExtensions, [&](std::string_view extension) {
    return platform::ends_with_ignoring_ascii_case(name, extension);
  });
}

Directory OpenDirectory(const std::string& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  Directory directory(::fdopendir(descriptor));
  if (!directory) ::close(descriptor);
  return directory;
}

// The folders still to search and the files found, each entered once.
class FolderSearch {
 public:
  FolderSearch(ProgressReporter& reporter, QStringList& files)
      : reporter_(reporter), files_(files) {
    for (const QString& file : files_) found_.insert(file);
  }

  void AddInput(const QString& path) {
    const std::string bytes = LocalPath(path).native();
    struct stat status {};
    if (::stat(bytes.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      QueueFolder(bytes, status);
      return;
    }
    AddFile(path);
  }

  bool HasFolders() const { return !folders_.empty(); }

  void SearchNextFolder() {
    const std::string folder = std::move(folders_.front());
    folders_.pop_front();
    reporter_.Say(kSearchingText, {PathText(folder)});
    reporter_.Step();
    const Directory directory = OpenDirectory(folder);
    if (!directory) return;  // a folder that cannot be listed contributes nothing
    while (!reporter_.IsCanceled()) {
      const dirent* entry = ::readdir(directory.get());
      if (entry == nullptr) break;
      AddEntry(::dirfd(directory.get()), folder, *entry);
    }
  }

 private:
  void AddEntry(int directory, const std::string& folder, const dirent& entry) {
    const std::string_view name = entry.d_name;
    if (name == "." || name == "..") return;
    // Links are followed, so a link to a folder is searched like the folder.
    if (entry.d_type == DT_DIR || entry.d_type == DT_LNK || entry.d_type == DT_UNKNOWN) {
      struct stat status {};
      if (::fstatat(directory, entry.d_name, &status, 0) == 0 && S_ISDIR(status.st_mode)) {
        QueueFolder(JoinPath(folder, entry.d_name), status);
        return;
      }
    }
    if (HasDocumentExtension(name)) AddFile(PathText(JoinPath(folder, entry.d_name)));
  }

  void QueueFolder(std::string folder, const struct stat& status) {
    if (searched_.Add(status)) folders_.push_back(std::move(folder));
  }

  void AddFile(const QString& path) {
    if (found_.contains(path)) return;
    found_.insert(path);
    files_.push_back(path);
  }

  ProgressReporter& reporter_;
  QStringList& files_;
  QSet<QString> found_;
  std::deque<std::string> folders_;
  FolderIdentities searched_;
};

}  // namespace

void ExpandFolders(ProgressReporter& reporter, const QStringList& input, QStringList& files) {
  reporter.SetRange(0, 10);
  FolderSearch search(reporter, files);
  for (const QString& path : input) {
    if (reporter.IsCanceled()) return;
    search.AddInput(path);
  }
  while (search.HasFolders() && !reporter.IsCanceled()) search.SearchNextFolder();
}

}  // namespace numdesk
