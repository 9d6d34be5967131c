// Number text must not change with the process locale: a decimal comma or digit grouping in a
// PDF file would make its numbers unreadable.
#include <clocale>
#include <locale>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "vitrel/cosconv.hpp"
#include "vitrel/token_decode.hpp"

namespace Cos {
namespace {

// Decimal comma, '.' grouping in threes: a locale-aware stream would write 1234567.25 as
// "1.234.567,25".
class CommaDecimal : public std::numpunct<char> {
 protected:
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// Every writer must still produce C-locale text, and ParseReal must read '.' as the decimal point.
void expect_locale_free_numbers(std::ostringstream& out) {
  WriteReal(1234567.25, out);
  out << ' ';
  WriteInteger(1234567, out);
  out << ' ';
  WriteMatrix(out, TranslationMatrix(1000.5, -2000.125));
  out << ' ';
  WriteXRefEntry({0, 123456, XRefEntry::IN_USE}, out);
  EXPECT_EQ(out.str(), "1234567.25 1234567 1 0 0 1 1000.5 -2000.125 0000123456 00000 n");
  EXPECT_EQ(ParseReal("1234.5"), 1234.5);
  EXPECT_EQ(ParseReal("0.75"), 0.75);
}

// Restores the global C++ locale and the C library's numeric locale.
class LocaleGuard {
 public:
  // The C name is copied into a string because the pointer setlocale returns may be overwritten by
  // the next call.
  LocaleGuard() : m_previous(std::locale()), m_c_numeric(std::setlocale(LC_NUMERIC, nullptr)) {}
  ~LocaleGuard() {
    std::locale::global(m_previous);
    std::setlocale(LC_NUMERIC, m_c_numeric.c_str());
  }
  LocaleGuard(const LocaleGuard&) = delete;
  LocaleGuard& operator=(const LocaleGuard&) = delete;

 private:
  std::locale m_previous;
  std::string m_c_numeric;
};

TEST(CosNumberLocale, AStreamWithACommaDecimalAndGroupingChangesNothing) {
  LocaleGuard guard;
  // The locale takes ownership of the facet and deletes it when the last copy goes.
  const std::locale comma(std::locale::classic(), new CommaDecimal);
  std::locale::global(comma);
  std::ostringstream out;
  // Both the global locale and the stream's own locale are set, so neither route can change the
  // output.
  out.imbue(comma);
  expect_locale_free_numbers(out);
}

TEST(CosNumberLocale, AnInstalledDecimalCommaLocaleChangesNothing) {
  LocaleGuard guard;
  const char* candidates[] = {"de_DE.UTF-8", "de_DE.utf8",  "fr_FR.UTF-8", "fr_FR.utf8",
                              "nl_NL.UTF-8", "es_ES.UTF-8", "ru_RU.UTF-8", "de_DE"};
  const char* found = nullptr;
  // The first name that setlocale accepts is used, and the test is skipped where none is
  // installed.
  for (const char* name : candidates) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      found = name;
      break;
    }
  }
  if (found == nullptr) GTEST_SKIP() << "no decimal-comma locale is installed";
  std::ostringstream out;
  out.imbue(std::locale(found));
  std::locale::global(std::locale(found));
  expect_locale_free_numbers(out);
}

}  // namespace
}  // namespace Cos
