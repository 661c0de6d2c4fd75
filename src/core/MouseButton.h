#pragma once

namespace ambrel {

// A mouse button as both front ends pass it to the model and the engine.
enum class MouseButton { Left, Right, Middle };

}  // namespace ambrel
