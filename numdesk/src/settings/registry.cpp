#include "settings/registry.hpp"

#include <QByteArray>
#include <QFileInfo>
#include <filesystem>
#include <limits>

#include "resources/string_table.hpp"
#include "settings/local_path.hpp"
#include "settings/private_files.hpp"

namespace numdesk {

namespace {

std::unique_ptr<QSettings> OpenSettings(const QString& organization, const QString& application) {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, organization,
                                     application);
}

}  // namespace

CVORegistry::CVORegistry(const QString& organization, const QString& application,
                         const QString& group, bool create)
    : organization_(organization), application_(application), group_(group) {
  auto settings = OpenSettings(organization, application);
  if (!create && !QFileInfo::exists(settings->fileName())) return;
  file_ = LocalPath(settings->fileName());
  // Made before the settings library would make it with the umask's mode, and narrowed when an
  // older start made it so: the folder is the application's own.
  MakePrivateFolders(file_.parent_path());
  NarrowToOwner(file_.parent_path());
  settings->beginGroup(group);
  settings_ = std::move(settings);
}

CVORegistry::~CVORegistry() = default;

std::int32_t CVORegistry::GetDWORD(const QString& name, std::int32_t fallback) {
  std::lock_guard lock(mutex_);
  if (settings_) {
    settings_->sync();
    const QVariant value = settings_->value(name);
    // A DWORD holds 32 bits: values written unsigned (up to 0xFFFFFFFF) read back as int32.
    bool is_number = false;
    const qlonglong number = value.toLongLong(&is_number);
    if (value.isValid() && is_number && number >= std::numeric_limits<std::int32_t>::min() &&
        number <= std::numeric_limits<std::uint32_t>::max()) {
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(number));
    }
  }
  if (fallback != kNoWriteBack) WriteLocked(name, fallback);
  return fallback;
}

QString CVORegistry::GetString(const QString& name, const std::optional<QString>& fallback) {
  std::lock_guard lock(mutex_);
  if (settings_ && !name.isEmpty()) {
    settings_->sync();
    const QVariant value = settings_->value(name);
    if (value.isValid()) {
      // Text stops at its first NUL, as a stored C string would.
      const QString text = value.toString();
      const qsizetype nul = text.indexOf(QChar(u'\0'));
      return nul < 0 ? text : text.left(nul);
    }
  }
  if (!fallback) return {};
  WriteLocked(name, *fallback);
  return *fallback;
}

QString CVORegistry::GetString(const QString& name, int resource_id) {
  return GetString(name, LoadResourceString(resource_id));
}

bool CVORegistry::SetPath(const QString& name, const QString& path) {
  const std::filesystem::path bytes = LocalPath(path);
  std::lock_guard lock(mutex_);
  return WriteLocked(name, QByteArray::fromStdString(bytes.native()));
}

QString CVORegistry::GetPath(const QString& name) {
  {
    std::lock_guard lock(mutex_);
    if (!settings_) return {};
    settings_->sync();
    const QVariant value = settings_->value(name);
    if (value.typeId() == QMetaType::QByteArray)
      return PathText(std::filesystem::path(value.toByteArray().toStdString()));
  }
  return GetString(name);
}

bool CVORegistry::SetDWORD(const QString& name, std::int32_t value) {
  std::lock_guard lock(mutex_);
  return WriteLocked(name, value);
}

bool CVORegistry::SetString(const QString& name, const QString& text) {
  std::lock_guard lock(mutex_);
  return WriteLocked(name, text);
}

bool CVORegistry::SetBytes(const QString& name, const QByteArray& bytes) {
  std::lock_guard lock(mutex_);
  return WriteLocked(name, bytes);
}

std::optional<QByteArray> CVORegistry::GetBytes(const QString& name) {
  std::lock_guard lock(mutex_);
  if (!settings_) return std::nullopt;
  settings_->sync();
  const QVariant value = settings_->value(name);
  if (value.typeId() != QMetaType::QByteArray) return std::nullopt;
  return value.toByteArray();
}

QStringList CVORegistry::ValueNames() {
  std::lock_guard lock(mutex_);
  if (!settings_) return {};
  settings_->sync();
  return settings_->childKeys();
}

bool CVORegistry::DeleteValue(const QString& name) {
  std::lock_guard lock(mutex_);
  if (!settings_) return false;
  settings_->sync();
  if (!settings_->contains(name)) return false;
  settings_->remove(name);
  return SyncLocked();
}

QString CVORegistry::FileName() const {
  std::lock_guard lock(mutex_);
  return settings_ ? settings_->fileName() : QString();
}

bool CVORegistry::WriteLocked(const QString& name, const QVariant& value) {
  if (!settings_ || name.isEmpty()) return false;
  settings_->setValue(name, value);
  return SyncLocked();
}

bool CVORegistry::SyncLocked() {
  // The library writes a new file with the old one's mode: the old one is made private first.
  MakePrivateFile(file_);
  settings_->sync();
  write_failed_ = settings_->status() != QSettings::NoError;
  if (write_failed_) {
    // The library keeps its first error for good, and retries what failed at every sync: the
    // values read anew from the file tell the next write's own outcome.
    settings_ = OpenSettings(organization_, application_);
    settings_->beginGroup(group_);
  }
  return !write_failed_;
}

bool CVORegistry::WriteFailed() const {
  std::lock_guard lock(mutex_);
  return write_failed_;
}

CVORegistry& GetRegistry() {
  static CVORegistry registry(QStringLiteral("Tallowmere"), QStringLiteral("Numerel"),
                              QStringLiteral("1.0"), true);
  return registry;
}

}  // namespace numdesk
