// The binding's loading rules and the activation rules of rendering contexts.
#include "GLTest.h"

#include <SDL.h>
#include <thread>

namespace {

TEST(GLBinding, LibraryThatDoesNotLoadGivesFalseAndNullPointers) {
    EXPECT_FALSE(InitGLBinding("libDoesNotExist.so.7", DefaultGLULibrary));
    EXPECT_FALSE(GLBindingLoaded());
    EXPECT_EQ(gl::Begin, nullptr);
    EXPECT_EQ(glu::Perspective, nullptr);
    EXPECT_FALSE(InitGLBinding(DefaultGLLibrary, "libNoGLU.so.1"));
    EXPECT_EQ(gl::Clear, nullptr);
    EXPECT_EQ(glu::Build2DMipmaps, nullptr);
}

TEST(GLBinding, ResolvesCoreAndGLUNames) {
    ASSERT_TRUE(InitGLBinding());
    EXPECT_NE(gl::Begin, nullptr);
    EXPECT_NE(gl::CopyTexImage2D, nullptr);
    EXPECT_NE(glu::Perspective, nullptr);
    EXPECT_NE(glu::Build1DMipmaps, nullptr);
    CloseGLBinding();
    EXPECT_EQ(gl::Begin, nullptr);
    EXPECT_EQ(gl::ProgramStringARB, nullptr);
}

TEST(GLBinding, CreateLoadsTheBindingOnDemandAndExtensionsResolveOnActivation) {
    CloseGLBinding();
    TGLTestWindow window;
    EXPECT_TRUE(GLBindingLoaded());
    EXPECT_EQ(gl::ProgramStringARB, nullptr);
    ActivateGLContext(window.DC, window.RC);
    // llvmpipe offers these; ATI_pn_triangles it does not, so that name stays null.
    EXPECT_NE(gl::GenProgramsARB, nullptr);
    EXPECT_NE(gl::BindBufferARB, nullptr);
    EXPECT_NE(gl::MultiTexCoord2fARB, nullptr);
    EXPECT_EQ(gl::PNTrianglesiATI, nullptr);
    DeactivateGLContext();
}

TEST(GLContext, NestedActivationKeepsTheContextCurrentUntilTheLastDeactivate) {
    TGLTestWindow window;
    ActivateGLContext(window.DC, window.RC);
    ActivateGLContext(window.DC, window.RC);
    EXPECT_EQ(GLActivationDepth(), 2);
    DeactivateGLContext();
    EXPECT_EQ(SDL_GL_GetCurrentContext(), window.RC);
    DeactivateGLContext();
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    EXPECT_EQ(GLActivationDepth(), 0);
}

TEST(GLContext, CreatingAContextLeavesTheCallersContextCurrent) {
    TGLTestWindow a;
    ActivateGLContext(a.DC, a.RC);
    TGLTestWindow b;
    EXPECT_EQ(SDL_GL_GetCurrentContext(), a.RC);
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), a.DC);
    DeactivateGLContext();
    TGLTestWindow c; // and with none current, none is current afterwards
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
}

TEST(GLContext, DeactivateWithoutActivateDoesNothing) {
    TGLTestWindow window;
    DeactivateGLContext();
    EXPECT_EQ(GLActivationDepth(), 0);
    ActivateGLContext(window.DC, window.RC);
    EXPECT_EQ(GLActivationDepth(), 1);
    DeactivateGLContext();
}

// The message of the exception of type E that f raises; empty when it raises none.
template <typename E, typename F> std::string MessageOf(F f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return {};
}

TEST(GLContext, ArgumentAndPairErrors) {
    TGLTestWindow a, b;
    EXPECT_EQ(MessageOf<EAssertionFailed>([&] { ActivateGLContext(nullptr, a.RC); }),
              "DC must not be 0");
    EXPECT_EQ(MessageOf<EAssertionFailed>([&] { ActivateGLContext(a.DC, nullptr); }),
              "RC must not be 0");
    ActivateGLContext(a.DC, a.RC);
    const std::pair<HDC, HGLRC> incoherent[] = {{b.DC, a.RC}, {a.DC, b.RC}, {b.DC, b.RC}};
    for (const auto& [dc, rc] : incoherent)
        EXPECT_EQ(MessageOf<EAssertionFailed>([&] { ActivateGLContext(dc, rc); }),
                  "Incoherent DC/RC pair.");
    EXPECT_EQ(GLActivationDepth(), 1);
    DeactivateGLContext();
}

TEST(GLContext, ContextActiveInAnotherThreadIsRefused) {
    TGLTestWindow window;
    ActivateGLContext(window.DC, window.RC);
    std::string message;
    std::thread other([&] {
        message = MessageOf<EOpenGLException>([&] { ActivateGLContext(window.DC, window.RC); });
    });
    other.join();
    EXPECT_EQ(message, "Rendering context already active in another thread.");
    DeactivateGLContext();
}

TEST(GLContext, NewContextResolvesExtensionsAgainOnItsFirstActivation) {
    TGLTestWindow first;
    ActivateGLContext(first.DC, first.RC);
    DeactivateGLContext();
    ASSERT_NE(gl::ProgramStringARB, nullptr);
    // Same pixel format, so a further activation of the first context would not read again;
    // clearing the pointer shows whether a read happens.
    gl::ProgramStringARB = nullptr;
    ActivateGLContext(first.DC, first.RC);
    DeactivateGLContext();
    EXPECT_EQ(gl::ProgramStringARB, nullptr);

    TGLTestWindow second;
    EXPECT_EQ(GetPixelFormat(second.DC), GetPixelFormat(first.DC));
    ActivateGLContext(second.DC, second.RC);
    EXPECT_NE(gl::ProgramStringARB, nullptr);
    DeactivateGLContext();
}

TEST(GLContext, DepthOf32FallsBackToTheClosestAvailable) {
    TGLTestWindow window(16, 16, 32);
    const TPixelFormatDescription d = DescribePixelFormat(window.DC);
    EXPECT_GE(d.DepthBits, 24);
    EXPECT_NE(GetPixelFormat(window.DC), 0);
}

class GLHarness : public GLTest {};

TEST_F(GLHarness, ClearColourReadsBack) {
    gl::ClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    gl::Clear(GL_COLOR_BUFFER_BIT);
    const auto pixels = Window->ReadPixels();
    EXPECT_EQ(pixels[0], 255);
    EXPECT_NEAR(pixels[1], 128, 1);
    EXPECT_EQ(pixels[2], 0);
}

} // namespace
