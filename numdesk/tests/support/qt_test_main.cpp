// The main of the desktop's tests: a QApplication on the offscreen platform, in XDG folders of
// this process's own, so no test touches the user's settings, sockets or data, and none is
// left behind.
#include <stdlib.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "messages/thread_handover.hpp"
#include "numerel_test/temp_dir.hpp"
#include "platform/log.hpp"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (std::getenv(platform::log::kLevelVariable) == nullptr)
    platform::log::set_max_level(platform::log::Level::Off);
  else
    platform::log::init_from_environment();

  numerel_test::TempDir home;
  for (const char* name :
       {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
    const std::filesystem::path folder = home.path() / name;
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    ::setenv(name, folder.c_str(), 1);
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

  int result;
  {
    QApplication application(argc, argv);
    numdesk::TakeUpHandovers(application);
    result = RUN_ALL_TESTS();
  }
  return result;
}
