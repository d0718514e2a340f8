#pragma once

namespace orvex::splash_shaders {

// GLSL bodies without their version line; the renderer prefixes the one its context speaks.

// A triangle that covers the screen, with uv 0 … 1 across the visible part.
extern const char *const kFullScreenVertex;
// The gradient sky behind everything, by view direction.
extern const char *const kSkyFragment;
// Panels and the sun: unlit, texture × colour factor, then exponential fog.
extern const char *const kMeshVertex;
extern const char *const kMeshFragment;
// Bloom: the parts brighter than the threshold, then a separable blur.
extern const char *const kBrightFragment;
extern const char *const kBlurFragment;
// Distortion pulses, chromatic aberration, exposure, bloom, tone mapping, vignette and grain;
// the result is premultiplied by the splash's opacity.
extern const char *const kCompositeFragment;

} // namespace orvex::splash_shaders
