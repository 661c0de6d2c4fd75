// A build without Qt: the runner reads no bitmaps and writes pictures only as
// .raw words.
#include "Toolkit.h"

namespace ambrel::sim {

const Toolkit& BuiltToolkit() {
    static const Toolkit none;
    return none;
}

}  // namespace ambrel::sim
