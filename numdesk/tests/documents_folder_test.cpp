// The Insert command opens the user's documents folder, made when missing.
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "numerel_test/scoped_env.hpp"
#include "numerel_test/temp_dir.hpp"
#include "transfer/documents_folder.hpp"

namespace numdesk {
namespace {

TEST(DocumentsFolder, InsertOpensTheDocumentsFolderMadeWhenMissing) {
  numerel_test::TempDir home;
  const numerel_test::ScopedEnv scoped("HOME", home.path().string());
  std::vector<QUrl> opened;
  const UrlOpener record = [&](const QUrl& url) {
    opened.push_back(url);
    return true;
  };
  OpenDocumentsFolder(record);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].isLocalFile());
  const QFileInfo folder(opened[0].toLocalFile());
  EXPECT_TRUE(folder.isDir());
  EXPECT_EQ(folder.absolutePath(), QString::fromStdString(home.path().string()));

  // A home where no folder can be made (it is a file): the root folder instead.
  const std::filesystem::path file_home = home.path() / "file";
  { std::ofstream(file_home) << "x"; }
  const numerel_test::ScopedEnv unusable("HOME", file_home.string());
  OpenDocumentsFolder(record);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1], QUrl::fromLocalFile("/"));
}

}  // namespace
}  // namespace numdesk
