/*
 * Renders one frame of the splash tunnel in three stages: the scene into an off-screen target, a
 * blurred quarter-size copy of its bright parts, and a composite of both into the caller's
 * framebuffer. The constructor compiles the programs and uploads the two meshes once;
 * setMaterials() must supply the panel textures before draw() is called. The targets are made on
 * the first draw and again when the size changes. The OpenGL context must be current for each of
 * these calls, and a failure is thrown as SplashSceneError.
 */
#include "app/shell/splash_scene_renderer.h"

#include "app/shell/splash_palette.h"
#include "app/shell/splash_scene_shaders.h"
#include "app/shell/splash_scene_tunnel.h"

#include <QOpenGLContext>
#include <QVector3D>

#include <array>
#include <cmath>
#include <numbers>

#ifndef GL_RGBA16F
#define GL_RGBA16F 0x881A
#endif

namespace orvex {

namespace {

// Both factors go above 1. Colours that bright survive only in a floating-point target; an RGBA8
// one cuts them off at 1.
const QVector4D kPanelFactor(1.6f, 1.45f, 1.3f, 1.0f);
const QVector4D kSunFactor(6.0f, 3.6f, 1.2f, 1.0f);
constexpr float kFogDensity = 0.03f;
constexpr float kBloomThreshold = 0.85f;
constexpr float kBloomIntensity = 0.28f;
constexpr float kVignetteStrength = 0.75f;
constexpr float kVignetteShape = 0.7f;
constexpr float kGrain = 0.05f;
constexpr float kSunRadius = 1.1f;
constexpr int kSunSegments = 32;
constexpr int kSunRings = 16;

// A panel's place within its ring doesn't depend on the tunnel's state, so the matrices are
// computed at the first call and kept. Only the ring matrix is worked out for each frame.
const std::array<QMatrix4x4, SplashTunnel::kPanelsPerRing> &panelTransforms()
{
    static const auto transforms = [] {
        std::array<QMatrix4x4, SplashTunnel::kPanelsPerRing> all;
        for (int j = 0; j < SplashTunnel::kPanelsPerRing; ++j)
            all[size_t(j)] = SplashTunnel::panelTransform(j);
        return all;
    }();
    return transforms;
}

} // namespace

SplashSceneRenderer::SplashSceneRenderer()
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context || !context->isValid())
        throw SplashSceneError("no OpenGL context");
    // Resolves the OpenGL entry points for the current context, so it has to come before the first
    // gl call.
    initializeOpenGLFunctions();
    const QSurfaceFormat format = context->format();
    if (context->isOpenGLES()) {
        if (format.majorVersion() < 3)
            throw SplashSceneError("OpenGL ES 3.0 is needed");
        // GLSL wants the version line first, so program() puts this text in front of the sources.
        // ES fragment shaders have no default precision for floats, hence the second line.
        _version = "#version 300 es\nprecision highp float;\n";
    } else {
        // The pair compares major before minor: 3.2 is refused, while 3.3 and 4.1 pass.
        if (format.version() < qMakePair(3, 3))
            throw SplashSceneError("OpenGL 3.3 is needed");
        _version = "#version 330 core\n";
    }

    _sky = program(splash_shaders::kFullScreenVertex, splash_shaders::kSkyFragment);
    _mesh = program(splash_shaders::kMeshVertex, splash_shaders::kMeshFragment);
    _bright = program(splash_shaders::kFullScreenVertex, splash_shaders::kBrightFragment);
    _blur = program(splash_shaders::kFullScreenVertex, splash_shaders::kBlurFragment);
    _composite = program(splash_shaders::kFullScreenVertex, splash_shaders::kCompositeFragment);

    // Floating-point targets keep the sun's glow above 1 for the bloom; plain ones still draw.
    QOpenGLFramebufferObjectFormat probe;
    probe.setInternalTextureFormat(GL_RGBA16F);
    // Whether half-float colour can be rendered to differs between drivers, so a small framebuffer
    // is tried and its validity decides the format of the later targets.
    _hdrFormat = QOpenGLFramebufferObject(QSize(4, 4), probe).isValid() ? GL_RGBA16F : GL_RGBA8;

    // The screen array never gets a buffer. It exists because a core profile refuses to draw
    // without a bound vertex array.
    if (!_screenVao.create() || !_planeVao.create() || !_sphereVao.create())
        throw SplashSceneError("no vertex arrays");

    // One plane for every panel: u along its local x, v along its local z.
    const QSizeF extent = SplashTunnel::panelExtent();
    // Half sizes put the plane's centre at the origin, the point the panel and ring matrices turn
    // it about.
    const float hx = float(extent.width() / 2);
    const float hz = float(extent.height() / 2);
    // The picture's top row (v = 0) lies on the panel's +z edge, so its text stands upright.
    const std::array<float, 20> plane {
        -hx, 0, -hz, 0, 1, //
        hx, 0, -hz, 1, 1, //
        -hx, 0, hz, 0, 0, //
        hx, 0, hz, 1, 0, //
    };
    {
        // The vertex array records the attribute setup made while it is bound, so drawing later
        // needs only the array and not the buffer.
        QOpenGLVertexArrayObject::Binder bound(&_planeVao);
        _planeVertices.create();
        _planeVertices.bind();
        _planeVertices.allocate(plane.data(), int(sizeof(plane)));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        // A vertex is five floats, 20 bytes long; u and v start after the three position floats,
        // at byte 12.
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
            reinterpret_cast<const void *>(3 * sizeof(float)));
    }

    std::vector<float> sphere;
    for (int ring = 0; ring <= kSunRings; ++ring) {
        const double polar = std::numbers::pi * ring / kSunRings;
        // Runs up to and including the last segment, so the first column is repeated at the end
        // and the index loop needs no wrap-around. That makes 17 * 33 = 561 vertices, which fits
        // 16-bit indices.
        for (int segment = 0; segment <= kSunSegments; ++segment) {
            const double around = 2 * std::numbers::pi * segment / kSunSegments;
            sphere.push_back(kSunRadius * float(std::sin(polar) * std::cos(around)));
            sphere.push_back(kSunRadius * float(std::cos(polar)));
            sphere.push_back(kSunRadius * float(std::sin(polar) * std::sin(around)));
        }
    }
    std::vector<GLushort> indices;
    for (int ring = 0; ring < kSunRings; ++ring) {
        for (int segment = 0; segment < kSunSegments; ++segment) {
            // a is a vertex and b the one below it in the next ring, 33 further on. For ring 1 and
            // segment 2 they are 35 and 68, which gives the triangles 35, 68, 36 and 36, 68, 69.
            const auto a = GLushort(ring * (kSunSegments + 1) + segment);
            const auto b = GLushort(a + kSunSegments + 1);
            indices.insert(
                indices.end(), {a, b, GLushort(a + 1), GLushort(a + 1), b, GLushort(b + 1)});
        }
    }
    _sphereIndexCount = int(indices.size());
    {
        QOpenGLVertexArrayObject::Binder bound(&_sphereVao);
        _sphereVertices.create();
        _sphereVertices.bind();
        _sphereVertices.allocate(sphere.data(), int(sphere.size() * sizeof(float)));
        _sphereIndices.create();
        // The index buffer's binding is stored in the vertex array too, so it must stay bound
        // until the array is released. This is why glDrawElements() can pass a null offset.
        _sphereIndices.bind();
        _sphereIndices.allocate(indices.data(), int(indices.size() * sizeof(GLushort)));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    }
}

SplashSceneRenderer::~SplashSceneRenderer() = default;

// Compiles and links one program. The checks stop at the first failure, so the thrown log belongs
// to the step that failed.
std::unique_ptr<QOpenGLShaderProgram> SplashSceneRenderer::program(
    const char *vertex, const char *fragment)
{
    auto built = std::make_unique<QOpenGLShaderProgram>();
    if (!built->addShaderFromSourceCode(QOpenGLShader::Vertex, _version + vertex)
        || !built->addShaderFromSourceCode(QOpenGLShader::Fragment, _version + fragment)
        || !built->link())
        throw SplashSceneError("shader: " + built->log().toStdString());
    return built;
}

// Replaces the whole set. After a throw only the pictures before the bad one are held, and draw()
// refuses a set whose size isn't kMaterials.
void SplashSceneRenderer::setMaterials(const QList<QImage> &panels)
{
    _materials.clear();
    for (const QImage &panel : panels) {
        if (panel.isNull())
            throw SplashSceneError("a panel picture is missing");
        auto texture = std::make_unique<QOpenGLTexture>(panel);
        if (!texture->isCreated())
            throw SplashSceneError("a panel texture cannot be made");
        // Mipmaps keep the panels far down the tunnel from flickering, where many picture pixels
        // fall on one screen pixel.
        texture->setMinMagFilters(QOpenGLTexture::LinearMipMapLinear, QOpenGLTexture::Linear);
        // Repeating would blend the opposite edge of the picture into the panel's border.
        texture->setWrapMode(QOpenGLTexture::ClampToEdge);
        _materials.push_back(std::move(texture));
    }
}

void SplashSceneRenderer::ensureTargets(QSize pixels)
{
    // The three targets are always made together, so the size of one speaks for the others.
    if (_sceneTarget && _sceneTarget->size() == pixels)
        return;
    QOpenGLFramebufferObjectFormat sceneFormat;
    sceneFormat.setAttachment(QOpenGLFramebufferObject::Depth);
    sceneFormat.setInternalTextureFormat(_hdrFormat);
    QOpenGLFramebufferObjectFormat bloomFormat;
    bloomFormat.setInternalTextureFormat(_hdrFormat);
    // A 1920 × 1080 frame gets a 480 × 270 bloom. The lower bound of 1 covers frames under four
    // pixels, where the division gives zero.
    const QSize bloomSize(std::max(1, pixels.width() / 4), std::max(1, pixels.height() / 4));
    _sceneTarget = std::make_unique<QOpenGLFramebufferObject>(pixels, sceneFormat);
    _bloomA = std::make_unique<QOpenGLFramebufferObject>(bloomSize, bloomFormat);
    _bloomB = std::make_unique<QOpenGLFramebufferObject>(bloomSize, bloomFormat);
    for (const auto *target : {_sceneTarget.get(), _bloomA.get(), _bloomB.get()}) {
        if (!target->isValid())
            throw SplashSceneError("a framebuffer cannot be made");
        glBindTexture(GL_TEXTURE_2D, target->texture());
        // The bloom is enlarged four times in the composite, which would show as blocks without
        // linear filtering. Clamping stops samples beyond the border from wrapping to the other
        // side.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Draws one triangle without vertex data. The caller has already bound the program, its textures
// and the target, and set the viewport.
void SplashSceneRenderer::fullScreen()
{
    QOpenGLVertexArrayObject::Binder bound(&_screenVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void SplashSceneRenderer::drawScene(
    const SplashTunnel &tunnel, const SplashCamera &camera, QSize pixels)
{
    _sceneTarget->bind();
    glViewport(0, 0, pixels.width(), pixels.height());
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE); // the panels are double-sided
    // glClear() leaves the depth buffer alone while depth writes are masked, so this must come
    // before it.
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const QMatrix4x4 viewProjection
        = camera.projection(double(pixels.width()) / pixels.height()) * camera.view();
    const QVector3D night = splashLinear(splash_palette::kNight);

    // Turning the test off also stops depth writes. The sky therefore leaves the cleared depth in
    // place, and whatever is drawn next covers it.
    glDisable(GL_DEPTH_TEST);
    _sky->bind();
    _sky->setUniformValue("inverseViewProjection", viewProjection.inverted());
    _sky->setUniformValue("zenith", night);
    _sky->setUniformValue("horizon", splashLinear(splash_palette::kPanel));
    _sky->setUniformValue("ground", night);
    fullScreen();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    _mesh->bind();
    _mesh->setUniformValue("viewProjection", viewProjection);
    _mesh->setUniformValue("cameraPosition", camera.position);
    _mesh->setUniformValue("fogColour", night);
    _mesh->setUniformValue("fogDensity", kFogDensity);
    _mesh->setUniformValue("panel", GLint(0));
    _mesh->setUniformValue("textured", GLint(1));
    _mesh->setUniformValue("factor", kPanelFactor);
    // Looked up once, because the matrix is set again for each panel and a lookup by name would
    // repeat inside the loop.
    const int model = _mesh->uniformLocation("model");
    glActiveTexture(GL_TEXTURE0);
    {
        QOpenGLVertexArrayObject::Binder bound(&_planeVao);
        for (int ring = 0; ring < SplashTunnel::kRings; ++ring) {
            const QMatrix4x4 ringMatrix = tunnel.ringTransform(ring);
            for (int panel = 0; panel < SplashTunnel::kPanelsPerRing; ++panel) {
                _materials[size_t(tunnel.materialOf(ring, panel))]->bind();
                // The right-hand matrix applies first: the plane is put in its place on the ring,
                // then the ring in the tunnel.
                _mesh->setUniformValue(model, ringMatrix * panelTransforms()[size_t(panel)]);
                glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            }
        }
    }
    if (tunnel.sunVisible()) {
        // The mesh program is still bound with its camera and fog values, so only what differs for
        // the sun is set. The depth test lets nearer panels hide it.
        _mesh->setUniformValue("textured", GLint(0));
        _mesh->setUniformValue("factor", kSunFactor);
        _mesh->setUniformValue(model, tunnel.sunTransform());
        QOpenGLVertexArrayObject::Binder bound(&_sphereVao);
        glDrawElements(GL_TRIANGLES, _sphereIndexCount, GL_UNSIGNED_SHORT, nullptr);
    }
    // The full-screen passes that follow must not be tested against a depth buffer the caller's
    // framebuffer may have.
    glDisable(GL_DEPTH_TEST);
}

// The bright parts go into A, a sideways blur takes A to B and an upright one takes B back to A,
// where draw() picks up the result. Two targets are needed because a texture can't be read while
// it is being drawn to.
void SplashSceneRenderer::drawBloom(float exposure)
{
    const QSize size = _bloomA->size();
    glViewport(0, 0, size.width(), size.height());
    glActiveTexture(GL_TEXTURE0);

    _bloomA->bind();
    _bright->bind();
    _bright->setUniformValue("scene", GLint(0));
    _bright->setUniformValue("exposure", exposure);
    _bright->setUniformValue("threshold", kBloomThreshold);
    glBindTexture(GL_TEXTURE_2D, _sceneTarget->texture());
    fullScreen();

    _blur->bind();
    _blur->setUniformValue("source", GLint(0));
    _bloomB->bind();
    // One texel of the small target, not of the scene: 1/480 for a bloom 480 pixels wide.
    _blur->setUniformValue("texelStep", QVector2D(1.0f / float(size.width()), 0));
    glBindTexture(GL_TEXTURE_2D, _bloomA->texture());
    fullScreen();
    _bloomA->bind();
    _blur->setUniformValue("texelStep", QVector2D(0, 1.0f / float(size.height())));
    glBindTexture(GL_TEXTURE_2D, _bloomB->texture());
    fullScreen();
}

void SplashSceneRenderer::draw(const SplashTunnel &tunnel, const SplashCamera &camera, QSize pixels,
    GLuint target, double opacity, float grainSeed)
{
    // Also protects the aspect ratios below from a division by zero.
    if (pixels.isEmpty())
        return;
    // drawScene() indexes the textures by the tunnel's material number without a check of its own.
    if (_materials.size() != size_t(SplashTunnel::kMaterials))
        throw SplashSceneError("the panel textures are missing");
    ensureTargets(pixels);
    drawScene(tunnel, camera, pixels);
    drawBloom(float(tunnel.exposure()));

    // The caller's target is a bare OpenGL name, so it is bound directly, and it stays bound on
    // return. Blending is still off from drawScene(), so the composite overwrites the pixels
    // there.
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, pixels.width(), pixels.height());
    _composite->bind();
    _composite->setUniformValue("scene", GLint(0));
    _composite->setUniformValue("bloom", GLint(1));
    _composite->setUniformValue("exposure", float(tunnel.exposure()));
    _composite->setUniformValue("bloomIntensity", kBloomIntensity);
    _composite->setUniformValue("aberration", float(tunnel.aberration()));
    _composite->setUniformValue("vignetteStrength", kVignetteStrength);
    _composite->setUniformValue("vignetteShape", kVignetteShape);
    _composite->setUniformValue("grain", kGrain);
    _composite->setUniformValue("grainSeed", grainSeed);
    _composite->setUniformValue("aspect", float(pixels.width()) / float(pixels.height()));
    _composite->setUniformValue("opacity", float(opacity));
    std::array<QVector3D, SplashTunnel::kMaxPulses> pulses;
    // Pulses beyond the array's size are left out. The whole array is uploaded, with unused
    // entries at zero, and pulseCount says how many are valid.
    const int pulseCount = int(std::min<qsizetype>(tunnel.pulses().size(), pulses.size()));
    for (int i = 0; i < pulseCount; ++i) {
        const SplashPulse &pulse = tunnel.pulses()[i];
        pulses[size_t(i)]
            = QVector3D(float(pulse.radius), float(pulse.width), float(pulse.strength));
    }
    _composite->setUniformValue("pulseCount", GLint(pulseCount));
    _composite->setUniformValueArray("pulses", pulses.data(), SplashTunnel::kMaxPulses);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, _bloomA->texture());
    // Unit 1 is filled first, so that unit 0 is the active one again when the frame ends.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _sceneTarget->texture());
    fullScreen();

    glBindTexture(GL_TEXTURE_2D, 0);
    _composite->release();
}

} // namespace orvex
