#include "settings/state_file_messages.hpp"

#include "resources/resource_format.hpp"
#include "resources/utf8_text.hpp"

namespace numdesk {
namespace {

constexpr int kSaveError = 61275;
constexpr int kOpenError = 61279;

QString ErrorText(const std::exception& error) { return TextFromUtf8(error.what()); }

}  // namespace

QString SaveErrorMessage(const std::exception& error) {
  return FormatResourceString(kSaveError, {ErrorText(error)});
}

QString OpenErrorMessage(const QString& path, const std::exception& error) {
  return FormatResourceString(kOpenError, {path, ErrorText(error)});
}

}  // namespace numdesk
