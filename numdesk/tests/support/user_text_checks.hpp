#pragma once
// What a text the user reads must not hold: a system error's number or a function's or system
// call's name, which say nothing to the user.
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

namespace numdesk_test {

inline void ExpectUserWords(const QString& text) {
  EXPECT_FALSE(text.contains(QStringLiteral("os error"))) << text.toStdString();
  static const QRegularExpression kCall(QStringLiteral(R"(\w+\()"));
  EXPECT_FALSE(kCall.match(text).hasMatch()) << text.toStdString();
}

}  // namespace numdesk_test
