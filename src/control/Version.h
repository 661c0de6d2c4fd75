#pragma once

namespace ambrel {

// The project's version, set by the build.
inline constexpr const char* kAmbrelVersion = AMBREL_VERSION;

}  // namespace ambrel
