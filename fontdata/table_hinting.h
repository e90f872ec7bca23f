#pragma once
// A hinting table the font document carries along as raw bytes.
#include "fontdata/table_stream.h"

namespace vellumite {

class TTableHinting : public TTableStream {
public:
    using TTableStream::TTableStream;
};

} // namespace vellumite
