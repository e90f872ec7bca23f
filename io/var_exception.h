#pragma once
// The error of reading and writing a font's variation tables.

#include "platform/exception.h"

namespace vellumite {

VELLUMITE_DECLARE_EXCEPTION(EVARException, Exception);

} // namespace vellumite
