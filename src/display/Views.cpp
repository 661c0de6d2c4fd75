/*
 * Makes a world's Views on first request and returns those same ones while Display holds them; the
 * const overload does the making for both.
 */
#include "display/Views.h"

#include <memory>

namespace ambrel {

Views::Views() {
    FieldView.Reset(kViewSide, kViewSide, 0);
    GraphView.Reset(kGraphWidth, kGraphHeight, 0);
    BestView.Reset(kBestViewWidth, kBestViewHeight, kDefaultFaceColor);
}

const Views& ViewsOf(const World& world) {
    if (!world.Display) world.Display = std::make_shared<Views>();
    return *world.Display;
}

Views& ViewsOf(World& world) {
    return const_cast<Views&>(ViewsOf(static_cast<const World&>(world)));
}

}  // namespace ambrel
