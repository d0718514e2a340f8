#pragma once

#include "app/app_export.h"

#include <QImage>
#include <QList>
#include <QOpenGLBuffer>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QOpenGLVertexArrayObject>

#include <memory>
#include <stdexcept>
#include <vector>

namespace orvex {

class SplashTunnel;
struct SplashCamera;

// The scene cannot be drawn in this context: no suitable OpenGL, a shader that does not build,
// a texture or framebuffer that cannot be made.
class ORVEX_APP_EXPORT SplashSceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Draws the tunnel scene with OpenGL: gradient sky, unlit panels and sun in fog, then bloom and
// the screen effects. Every method needs the context it was made in to be current; the scene's
// GPU resources die with the renderer.
class ORVEX_APP_EXPORT SplashSceneRenderer : protected QOpenGLExtraFunctions {
public:
    // Builds the shaders and the shared geometry. Throws SplashSceneError.
    SplashSceneRenderer();
    ~SplashSceneRenderer();

    // One texture per material, in material order. Throws SplashSceneError.
    void setMaterials(const QList<QImage> &panels);

    // Draws one frame of `pixels` into framebuffer `target`, premultiplied by `opacity`.
    // Throws SplashSceneError.
    void draw(const SplashTunnel &tunnel, const SplashCamera &camera, QSize pixels, GLuint target,
        double opacity, float grainSeed);

private:
    std::unique_ptr<QOpenGLShaderProgram> program(const char *vertex, const char *fragment);
    void ensureTargets(QSize pixels);
    void drawScene(const SplashTunnel &tunnel, const SplashCamera &camera, QSize pixels);
    void drawBloom(float exposure);
    void fullScreen();

    QByteArray _version;
    std::unique_ptr<QOpenGLShaderProgram> _sky;
    std::unique_ptr<QOpenGLShaderProgram> _mesh;
    std::unique_ptr<QOpenGLShaderProgram> _bright;
    std::unique_ptr<QOpenGLShaderProgram> _blur;
    std::unique_ptr<QOpenGLShaderProgram> _composite;
    QOpenGLVertexArrayObject _planeVao;
    QOpenGLVertexArrayObject _sphereVao;
    QOpenGLVertexArrayObject _screenVao;
    QOpenGLBuffer _planeVertices {QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer _sphereVertices {QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer _sphereIndices {QOpenGLBuffer::IndexBuffer};
    int _sphereIndexCount = 0;
    std::vector<std::unique_ptr<QOpenGLTexture>> _materials;
    std::unique_ptr<QOpenGLFramebufferObject> _sceneTarget;
    std::unique_ptr<QOpenGLFramebufferObject> _bloomA;
    std::unique_ptr<QOpenGLFramebufferObject> _bloomB;
    GLenum _hdrFormat = 0;
};

} // namespace orvex
