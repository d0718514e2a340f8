/*
 * GLSL stages for one frame that is drawn in linear light and finished in a single screen pass.
 * The sky and mesh fragments write linear colour, the bright pass and blur derive bloom from it,
 * and the composite merges both; tone mapping and display encoding happen only there. Each
 * fragment body that reads uv pairs with kFullScreenVertex, and the mesh pair shares surfaceUv and
 * distanceToCamera. Names of linked inputs and outputs must match.
 */
#include "app/shell/splash_scene_shaders.h"

namespace orvex::splash_shaders {

// Needs no vertex buffer: vertex ids 0, 1 and 2 give corners (0,0), (2,0) and (0,2), which land at
// clip positions (-1,-1), (3,-1) and (-1,3).
const char *const kFullScreenVertex = R"(
out vec2 uv;
void main()
{
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    uv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Unprojects the pixel at the near and far planes; the difference is its world-space view ray.
// Both gradients start from the horizon colour at y = 0, so they join without a seam.
const char *const kSkyFragment = R"(
in vec2 uv;
out vec4 colour;
uniform mat4 inverseViewProjection;
uniform vec3 zenith;
uniform vec3 horizon;
uniform vec3 ground;
void main()
{
    vec4 nearPoint = inverseViewProjection * vec4(uv * 2.0 - 1.0, -1.0, 1.0);
    vec4 farPoint = inverseViewProjection * vec4(uv * 2.0 - 1.0, 1.0, 1.0);
    vec3 direction = normalize(farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w);
    vec3 sky = direction.y >= 0.0 ? mix(horizon, zenith, smoothstep(0.0, 0.6, direction.y))
                                  : mix(horizon, ground, smoothstep(0.0, 0.3, -direction.y));
    colour = vec4(sky, 1.0);
}
)";

// Attribute locations 0 and 1 are fixed here, so the vertex arrays must use the same ones. Fog
// distance is measured in world space.
const char *const kMeshVertex = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texCoord;
uniform mat4 model;
uniform mat4 viewProjection;
uniform vec3 cameraPosition;
out vec2 surfaceUv;
out float distanceToCamera;
void main()
{
    vec4 world = model * vec4(position, 1.0);
    surfaceUv = texCoord;
    distanceToCamera = length(world.xyz - cameraPosition);
    gl_Position = viewProjection * world;
}
)";

// Texels are decoded to linear before the multiply, so factor and fogColour must already be
// linear. At density 0.05 and distance 20, exp(-1) leaves about 37% of the surface colour.
const char *const kMeshFragment = R"(
in vec2 surfaceUv;
in float distanceToCamera;
out vec4 colour;
uniform sampler2D panel;
uniform bool textured;
uniform vec4 factor;
uniform vec3 fogColour;
uniform float fogDensity;
void main()
{
    vec4 base = factor;
    if (textured) {
        vec4 texel = texture(panel, surfaceUv);
        base *= vec4(pow(texel.rgb, vec3(2.2)), texel.a);
    }
    float visibility = exp(-fogDensity * distanceToCamera);
    colour = vec4(mix(fogColour, base.rgb, visibility), 1.0);
}
)";

// Scales all three channels alike to keep the hue: with threshold 1, a brightest channel of 4
// gives keep 0.75 and comes out as 3. The 0.0001 floor avoids dividing by zero on black.
const char *const kBrightFragment = R"(
in vec2 uv;
out vec4 colour;
uniform sampler2D scene;
uniform float exposure;
uniform float threshold;
void main()
{
    vec3 hdr = texture(scene, uv).rgb * exposure;
    float brightest = max(hdr.r, max(hdr.g, hdr.b));
    float keep = max(brightest - threshold, 0.0) / max(brightest, 0.0001);
    colour = vec4(hdr * keep, 1.0);
}
)";

// One pass blurs along texelStep only, so a full blur takes two passes at right angles. The centre
// weight plus twice the others sums to 1, which preserves brightness.
const char *const kBlurFragment = R"(
in vec2 uv;
out vec4 colour;
uniform sampler2D source;
uniform vec2 texelStep;
void main()
{
    const float weights[5] = float[](0.227027, 0.1945946, 0.1216216, 0.054054, 0.016216);
    vec3 sum = texture(source, uv).rgb * weights[0];
    for (int i = 1; i < 5; ++i) {
        sum += texture(source, uv + texelStep * float(i)).rgb * weights[i];
        sum += texture(source, uv - texelStep * float(i)).rgb * weights[i];
    }
    colour = vec4(sum, 1.0);
}
)";

// Pulse widths must not be zero. Each pulse bends samples in opposite directions on either side of
// its radius and fades to nothing at band ±1. Bloom is added without exposure because the bright
// pass already applied it. Colour is clamped before the opacity multiply, so premultiplied rgb
// never exceeds alpha.
const char *const kCompositeFragment = R"(
in vec2 uv;
out vec4 colour;
uniform sampler2D scene;
uniform sampler2D bloom;
uniform float exposure;
uniform float bloomIntensity;
uniform float aberration;
uniform float vignetteStrength;
uniform float vignetteShape;
uniform float grain;
uniform float grainSeed;
uniform float aspect;
uniform float opacity;
uniform int pulseCount;
uniform vec3 pulses[4]; // radius, width, strength

float noise(vec2 p)
{
    return fract(sin(dot(p, vec2(12.9898, 78.233)) + grainSeed) * 43758.5453);
}

vec3 toneMap(vec3 x)
{
    // A filmic curve: soft toe, highlights roll off toward white.
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

void main()
{
    vec2 centred = (uv - 0.5) * vec2(aspect, 1.0);
    float radius = length(centred);
    vec2 outward = radius > 0.0 ? centred / radius : vec2(0.0);
    vec2 shift = vec2(0.0);
    for (int i = 0; i < 4; ++i) {
        if (i >= pulseCount)
            break;
        float band = (radius - pulses[i].x) / pulses[i].y;
        if (abs(band) < 1.0)
            shift -= outward * pulses[i].z * cos(band * 1.5707963) * sign(band);
    }
    vec2 p = uv + shift / vec2(aspect, 1.0);
    vec2 fringe = (p - 0.5) * aberration * 0.012;
    vec3 hdr = vec3(texture(scene, p + fringe).r, texture(scene, p).g, texture(scene, p - fringe).b);
    hdr = hdr * exposure + texture(bloom, p).rgb * bloomIntensity;
    vec3 shaded = pow(toneMap(hdr), vec3(1.0 / 2.2));
    float corner = length(uv - 0.5) * 1.41421356;
    shaded *= 1.0 - vignetteStrength * smoothstep(vignetteShape * 0.5, 1.1, corner);
    shaded += (noise(uv * 1000.0) - 0.5) * grain;
    colour = vec4(clamp(shaded, 0.0, 1.0) * opacity, opacity);
}
)";

} // namespace orvex::splash_shaders
