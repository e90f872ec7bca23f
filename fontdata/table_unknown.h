#pragma once
// A table without a model of its own, kept as raw bytes.
#include "fontdata/table_stream.h"

namespace vellumite {

class TTableUnknown : public TTableStream {
public:
    using TTableStream::TTableStream;
};

} // namespace vellumite
