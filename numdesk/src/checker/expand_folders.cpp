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
#include <utility>
#include <vector>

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
    std::vector<Entry> entries;
    while (!reporter_.IsCanceled()) {
      const dirent* entry = ::readdir(directory.get());
      if (entry == nullptr) break;
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") entries.push_back({std::string(name), entry->d_type});
    }
    SortAsListed(entries);
    for (const Entry& entry : entries) {
      if (reporter_.IsCanceled()) return;
      AddEntry(::dirfd(directory.get()), folder, entry);
    }
  }

 private:
  struct Entry {
    std::string name;
    unsigned char type;  // d_type
  };

  // Bates numbers follow the list, so a folder's documents come in the order a
  // case-insensitive file system lists them: by name with every UTF-16 code unit in upper
  // case, code unit by code unit ("_b" after "A", "a.pdf" before "a1.pdf"). Names that only
  // differ in case keep their byte order.
  static void SortAsListed(std::vector<Entry>& entries) {
    // A unit whose upper case needs two units (none in Unicode's simple mapping) stays.
    const auto UpperUnit = [](char16_t unit) {
      const char32_t upper = QChar::toUpper(char32_t{unit});
      return upper <= 0xFFFF ? static_cast<char16_t>(upper) : unit;
    };
    std::vector<std::pair<std::u16string, std::size_t>> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      std::u16string key = PathText(entries[i].name).toStdU16String();
      for (char16_t& unit : key) unit = UpperUnit(unit);
      keys.emplace_back(std::move(key), i);
    }
    std::ranges::sort(keys, [&](const auto& left, const auto& right) {
      if (left.first != right.first) return left.first < right.first;
      return entries[left.second].name < entries[right.second].name;
    });
    std::vector<Entry> sorted;
    sorted.reserve(entries.size());
    for (const auto& key : keys) sorted.push_back(std::move(entries[key.second]));
    entries = std::move(sorted);
  }

  void AddEntry(int directory, const std::string& folder, const Entry& entry) {
    // Links are followed, so a link to a folder is searched like the folder.
    if (entry.type == DT_DIR || entry.type == DT_LNK || entry.type == DT_UNKNOWN) {
      struct stat status {};
      if (::fstatat(directory, entry.name.c_str(), &status, 0) == 0 && S_ISDIR(status.st_mode)) {
        QueueFolder(JoinPath(folder, entry.name), status);
        return;
      }
    }
    if (HasDocumentExtension(entry.name)) AddFile(PathText(JoinPath(folder, entry.name)));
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
