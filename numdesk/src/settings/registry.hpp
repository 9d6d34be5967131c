#pragma once
// The desktop's small settings (window place, switches, recent lists, the command-line
// hand-over) as values of one settings key of the user, in a file that only the user can read.
// Every module reaches them through the one shared object that GetRegistry returns; each
// operation syncs with the file, so another instance's hand-over is seen at once, and a mutex
// makes the object safe to share between the window thread and the instance listener.
#include <QSettings>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

namespace numdesk {

class CVORegistry {
 public:
  // A default of this value is returned without being written back.
  static constexpr std::int32_t kNoWriteBack = 0xDEF0;

  // Opens the settings of `organization`/`application` under `group`. Without `create`, a
  // settings file that does not exist yet is not made: every read gives its default and every
  // write fails.
  CVORegistry(const QString& organization, const QString& application, const QString& group,
              bool create);
  virtual ~CVORegistry();
  CVORegistry(const CVORegistry&) = delete;
  CVORegistry& operator=(const CVORegistry&) = delete;

  // A value that is missing or not a 32-bit integer reads as `fallback`, which is written back
  // (unless it is kNoWriteBack).
  std::int32_t GetDWORD(const QString& name, std::int32_t fallback);
  // A missing value reads as `fallback`, which is written back; without one, as empty text.
  QString GetString(const QString& name, const std::optional<QString>& fallback = std::nullopt);
  // A missing value reads as string resource `resource_id`, which is written back.
  QString GetString(const QString& name, int resource_id);
  // A path is stored as its bytes, so that one that is no UTF-8 comes back whole; GetPath
  // reads such a value, and text stored with SetString as it is.
  bool SetPath(const QString& name, const QString& path);
  QString GetPath(const QString& name);
  bool SetDWORD(const QString& name, std::int32_t value);
  bool SetString(const QString& name, const QString& text);
  // Bytes as one value, written and read whole; nothing when the value is missing or no bytes.
  bool SetBytes(const QString& name, const QByteArray& bytes);
  std::optional<QByteArray> GetBytes(const QString& name);
  // Whether a value was there to delete.
  bool DeleteValue(const QString& name);
  // The names of the values there are now.
  QStringList ValueNames();

  // The file behind the values (for tests and error texts).
  QString FileName() const;
  // Whether the last write or deletion failed: the file keeps what it held before it.
  bool WriteFailed() const;

 private:
  bool WriteLocked(const QString& name, const QVariant& value);
  // Writes what changed to the file, private to the user; whether that worked.
  bool SyncLocked();

  mutable std::mutex mutex_;
  const QString organization_, application_, group_;
  std::filesystem::path file_;
  bool write_failed_ = false;
  std::unique_ptr<QSettings> settings_;  // null when the key could not be opened
};

// The one shared object: organization "Tallowmere", application "Numerel", group "1.0".
CVORegistry& GetRegistry();

}  // namespace numdesk
