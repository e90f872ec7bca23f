#pragma once
// GoogleTest prints a QString in its messages as the quoted text (found by argument-dependent
// lookup: it lives where QString does).
#include <QString>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& aText, std::ostream* aOut) { *aOut << '"' << aText.toStdString() << '"'; }
QT_END_NAMESPACE
