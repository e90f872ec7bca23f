#pragma once
// Percent-encoding of a text for URL query values and form fields.

#include <QByteArray>
#include <QString>

namespace vellumite {

// UTF-8 bytes; every byte outside "!".."~" and each of the reserved characters
// blank ! " # $ % & ' ( ) * + , / : ; < = > ? @ [ \ ] ^ ` { | } ~ becomes "%" and
// two upper-case hexadecimal digits (so a blank is %20, never "+").
QString EncodeURLValue(const QString& aText);

} // namespace vellumite
