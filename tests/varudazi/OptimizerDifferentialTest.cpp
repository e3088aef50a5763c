// The optimizer against the real driver: every example program and a set of random programs are
// compiled with $optimize- and with $optimize+ (also under $regcount+); the driver must accept
// every version, and all versions must compute the same values, read back from a floating-point
// framebuffer. Vertex programs are run on one point per pixel and every varying they write is
// read through a pass-through fragment program; fragment programs are run on a quad with
// varying inputs, and colour and depth are read back.
#include "GLTest.h"
#include "RandomPrograms.h"
#include "base/FileBytes.h"

#include "varudazi/PascalShader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <random>
#include <regex>

namespace {

// Compiles a program once for each entry of Variants, runs the results in GL and compares the
// values left in a 16 by 16 float framebuffer. SetUp makes the framebuffer, a texture and inputs
// from fixed seeds, so the variants see the same data. CheckProgram goes through Variants in
// order, chooses the vertex or fragment path by the header of the compiled text, and holds an
// optimized result against its earlier reference with Close. The vertex path redraws its points
// for each varying; the fragment path draws one quad.
constexpr int Size = 16;

// Reference must be lower than the variant's own index, because CheckProgram compares with values
// computed earlier in the same pass.
struct TVariant {
    const char* Name;
    const char* Directives;
    int Reference; // index of the variant it must agree with, -1 for a reference
};

// Each optimized version is compared with the unoptimized one under the same $regcount setting
// (the reuse of released temporaries changes what unwritten components hold).
const TVariant Variants[] = {
    {"$optimize-", "{$optimize-}", -1},
    {"$optimize+", "{$optimize+}", 0},
    {"$optimize- $regcount+", "{$optimize-}{$regcount+}", -1},
    {"$optimize+ $regcount+", "{$optimize+}{$regcount+}", 2},
};

// The source with its own $optimize and (for the $regcount variants) $regcount directives
// replaced by the variant's, which come first.
std::string WithDirectives(const std::string& source, const std::string& directives) {
    // Static, so that the patterns are built once; they match either sign in upper or lower case.
    static const std::regex optimize(R"(\{\$optimize[+-]\})", std::regex::icase);
    static const std::regex regcount(R"(\{\$regcount[+-]\})", std::regex::icase);
    // A directive left in the source would come after the variant's own and could undo it.
    std::string text = std::regex_replace(source, optimize, "");
    // For the first two variants a $regcount in the source stays. Both then carry the same
    // setting, so their comparison remains fair.
    if (directives.find("$regcount") != std::string::npos)
        text = std::regex_replace(text, regcount, "");
    return directives + text;
}

// The tolerance is absolute up to magnitude 1 and relative above it: near zero 0.0001 is allowed,
// at 2000 it is 0.2.
bool Close(float a, float b) {
    // NaN compares unequal even to itself, so it is settled first: two NaNs agree, one alone does
    // not.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    // Needed for equal infinities, whose difference is NaN and would fail the test below.
    if (a == b) return true;
    return std::fabs(a - b) <= 1e-4f * std::max({1.0f, std::fabs(a), std::fabs(b)});
}

// The attributes of one vertex. A vertex program is run on all these points, a fragment program
// only on the four corner ones.
struct TPoint {
    float Position[4];
    float Normal[3];
    float Color[4];
    float TexCoord[8][4];
};

class OptimizerDifferential : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        for (const char* extension : {"GL_ARB_vertex_program", "GL_ARB_fragment_program",
                                      "GL_EXT_framebuffer_object", "GL_ARB_texture_float"})
            if (!HasGLExtension(extension)) GTEST_SKIP() << extension << " is not offered";
        MakeTarget();
        MakeInputs();
    }

    void TearDown() override {
        // TearDown also runs after SetUp has skipped. Framebuffer is then still 0 and there is
        // nothing to delete.
        if (Framebuffer) {
            gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
            gl::DeleteFramebuffersEXT(1, &Framebuffer);
            gl::DeleteRenderbuffersEXT(1, &DepthBuffer);
            gl::DeleteTextures(1, &ColorTexture);
            gl::DeleteTextures(1, &SampledTexture);
        }
        GLTest::TearDown();
    }

    void MakeTarget() {
        gl::GenTextures(1, &ColorTexture);
        gl::BindTexture(GL_TEXTURE_2D, ColorTexture);
        // The texture has no mipmaps, and GL's default minifying filter would make it incomplete.
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Float texels keep negative values, values above 1 and small differences that an 8-bit
        // target would lose.
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, Size, Size, 0, GL_RGBA, GL_FLOAT, nullptr);
        // Fragment programs are also compared by depth, which RunFragmentProgram reads back from
        // this buffer.
        gl::GenRenderbuffersEXT(1, &DepthBuffer);
        gl::BindRenderbufferEXT(GL_RENDERBUFFER_EXT, DepthBuffer);
        gl::RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, Size, Size);
        gl::GenFramebuffersEXT(1, &Framebuffer);
        gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, Framebuffer);
        gl::FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                    ColorTexture, 0);
        gl::FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                       GL_RENDERBUFFER_EXT, DepthBuffer);
        ASSERT_EQ(gl::CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT),
                  GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
        gl::Viewport(0, 0, Size, Size);
        // Clamping to 0..1 would hide differences and lose the clear value -7. The function is
        // optional, so its pointer is tested first.
        if (gl::ClampColorARB) {
            gl::ClampColorARB(GL_CLAMP_VERTEX_COLOR_ARB, GL_FALSE);
            gl::ClampColorARB(GL_CLAMP_FRAGMENT_COLOR_ARB, GL_FALSE);
            gl::ClampColorARB(GL_CLAMP_READ_COLOR_ARB, GL_FALSE);
        }

        // The texture that fragment programs sample on unit 0.
        std::mt19937 random(7);
        std::vector<float> texels(8 * 8 * 4);
        for (float& texel : texels)
            texel = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
        gl::GenTextures(1, &SampledTexture);
        gl::BindTexture(GL_TEXTURE_2D, SampledTexture);
        // Nearest filtering returns a stored texel unchanged, with no blending between neighbours.
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, 8, 8, 0, GL_RGBA, GL_FLOAT, texels.data());
    }

    // Points is filled row by row, so pixel (x, y) has index y * Size + x. RunFragmentProgram
    // relies on this to find the corners.
    void MakeInputs() {
        std::mt19937 random(11);
        auto value = [&random]() {
            return std::uniform_real_distribution<float>(-2.0f, 2.0f)(random);
        };
        for (int y = 0; y < Size; ++y)
            for (int x = 0; x < Size; ++x) {
                TPoint point{};
                // The centre of pixel x in clip space: x = 0 gives 1/16 - 1 = -0.9375 and x = 15
                // gives 31/16 - 1 = 0.9375.
                point.Position[0] = (2.0f * x + 1.0f) / Size - 1.0f;
                point.Position[1] = (2.0f * y + 1.0f) / Size - 1.0f;
                // value() lies between -2 and 2, so z stays within -0.5..0.5 and is not clipped at
                // w = 1.
                point.Position[2] = value() * 0.25f;
                point.Position[3] = 1.0f;
                for (float& n : point.Normal)
                    n = value();
                // Shifts and scales -2..2 to 0..1.
                for (float& c : point.Color)
                    c = (value() + 2.0f) * 0.25f;
                for (auto& coordinate : point.TexCoord)
                    for (float& t : coordinate)
                        t = value();
                Points.push_back(point);
            }
        for (float& p : Parameters)
            p = value();
    }

    // The first 32 floats fill environment parameters 0 to 7, the other 32 local parameters 0 to
    // 7; local parameter 7 starts at 32 + 28 = 60. Local parameters belong to the program object,
    // so both runners call this after loading, for each variant anew.
    void SetParameters(GLenum target) {
        for (GLuint n = 0; n < 8; ++n) {
            gl::ProgramEnvParameter4fvARB(target, n, &Parameters[n * 4]);
            gl::ProgramLocalParameter4fvARB(target, n, &Parameters[32 + n * 4]);
        }
    }

    std::vector<float> ReadBack(GLenum format, int channels) {
        std::vector<float> values(size_t(Size * Size * channels));
        gl::ReadPixels(0, 0, Size, Size, format, GL_FLOAT, values.data());
        return values;
    }

    // These calls only set current attributes; the vertex call that follows takes them, so it has
    // to come last.
    void SendAttributes(const TPoint& point) {
        gl::Normal3fv(point.Normal);
        gl::Color4fv(point.Color);
        for (int unit = 0; unit < 8; ++unit)
            gl::MultiTexCoord4fvARB(GLenum(GL_TEXTURE0_ARB + unit), point.TexCoord[unit]);
    }

    // Runs a vertex program on one point per pixel; every varying, read back in turn.
    std::string RunVertexProgram(const std::string& text, std::vector<float>& values) {
        GLuint program = 0;
        // On an error nothing is drawn, values stays empty and the message goes back to
        // CheckProgram. The program is deleted either way.
        std::string error = LoadARBProgram(GL_VERTEX_PROGRAM_ARB, program, text);
        if (error.empty()) {
            SetParameters(GL_VERTEX_PROGRAM_ARB);
            gl::Enable(GL_VERTEX_PROGRAM_ARB);
            gl::Enable(GL_FRAGMENT_PROGRAM_ARB);
            // The order here gives the layout of values: ten varyings of 256 pixels with four
            // floats, 1024 values each. A reported value 5000 is in varying 5000 / 1024 = 4,
            // texcoord[2]; the remainder 904 is pixel 226, at x = 2 and y = 14, component x.
            std::vector<std::string> varyings = {"color.primary", "color.secondary"};
            for (int unit = 0; unit < 8; ++unit)
                varyings.push_back("texcoord[" + std::to_string(unit) + "]");
            for (const std::string& varying : varyings) {
                // The target has one colour attachment, so a varying gets its own pass with a
                // small program that copies it to the colour.
                GLuint passThrough = 0;
                std::string fragment =
                    "!!ARBfp1.0\nMOV result.color, fragment." + varying + ";\nEND\n";
                EXPECT_EQ(LoadARBProgram(GL_FRAGMENT_PROGRAM_ARB, passThrough, fragment), "");
                // The value marks pixels that no point reached; CheckProgram looks for something
                // else in the image.
                gl::ClearColor(-7.0f, -7.0f, -7.0f, -7.0f);
                gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                gl::Begin(GL_POINTS);
                // The program under test decides where a point lands, so a wrong position also
                // shows, as a changed image.
                for (const TPoint& point : Points) {
                    SendAttributes(point);
                    gl::Vertex4fv(point.Position);
                }
                gl::End();
                std::vector<float> image = ReadBack(GL_RGBA, 4);
                values.insert(values.end(), image.begin(), image.end());
                gl::DeleteProgramsARB(1, &passThrough);
            }
            // RunFragmentProgram enables only its own stage and counts on the vertex program being
            // off.
            gl::Disable(GL_FRAGMENT_PROGRAM_ARB);
            gl::Disable(GL_VERTEX_PROGRAM_ARB);
        }
        gl::DeleteProgramsARB(1, &program);
        return error;
    }

    // Runs a fragment program on a quad covering the target; colour and depth read back.
    std::string RunFragmentProgram(const std::string& text, std::vector<float>& values) {
        GLuint program = 0;
        std::string error = LoadARBProgram(GL_FRAGMENT_PROGRAM_ARB, program, text);
        if (error.empty()) {
            SetParameters(GL_FRAGMENT_PROGRAM_ARB);
            gl::ActiveTextureARB(GL_TEXTURE0_ARB);
            gl::BindTexture(GL_TEXTURE_2D, SampledTexture);
            gl::Enable(GL_FRAGMENT_PROGRAM_ARB);
            // GL writes depth only while the depth test is enabled; GL_ALWAYS then lets fragments
            // pass whatever their depth.
            gl::Enable(GL_DEPTH_TEST);
            gl::DepthFunc(GL_ALWAYS);
            gl::ClearColor(-7.0f, -7.0f, -7.0f, -7.0f);
            gl::ClearDepth(0.25);
            gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            // The corner points' indices are 0, 15, 255 and 240, counterclockwise from the bottom
            // left, in step with positions.
            static const int corners[4] = {0, Size - 1, Size * Size - 1, Size * (Size - 1)};
            static const float positions[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            gl::Begin(GL_QUADS);
            for (int k = 0; k < 4; ++k) {
                SendAttributes(Points[size_t(corners[k])]);
                gl::Vertex3f(positions[k][0], positions[k][1],
                             Points[size_t(corners[k])].Position[2]);
            }
            gl::End();
            // Colour fills values 0 to 1023 and depth 1024 to 1279, so a reported index of 1024 or
            // more is a depth.
            std::vector<float> color = ReadBack(GL_RGBA, 4);
            std::vector<float> depth = ReadBack(GL_DEPTH_COMPONENT, 1);
            values.insert(values.end(), color.begin(), color.end());
            values.insert(values.end(), depth.begin(), depth.end());
            gl::Disable(GL_DEPTH_TEST);
            gl::Disable(GL_FRAGMENT_PROGRAM_ARB);
        }
        gl::DeleteProgramsARB(1, &program);
        return error;
    }

    // Compiles every variant, runs it and compares it with its reference.
    void CheckProgram(const std::string& name, const std::string& source) {
        SCOPED_TRACE(name);
        // Results of earlier variants are kept because later ones are compared with them, and
        // their texts go into the failure message.
        std::vector<std::vector<float>> values(std::size(Variants));
        std::vector<std::string> outputs(std::size(Variants));
        for (size_t v = 0; v < std::size(Variants); ++v) {
            const TVariant& variant = Variants[v];
            try {
                CompileShader(WithDirectives(source, variant.Directives), nullptr, nullptr, nullptr,
                              outputs[v]);
            } catch (const ESyntaxError& error) {
                ADD_FAILURE() << variant.Name << ": " << error.what() << "\n" << source;
                // The program is given up here, since later variants could lack their reference.
                return;
            }
            // The caller does not pass the kind; the header of the compiled text tells it. With
            // position 0, rfind tests the prefix only.
            bool vertex = outputs[v].rfind("!!ARBvp1.0", 0) == 0;
            std::string error = vertex ? RunVertexProgram(outputs[v], values[v])
                                       : RunFragmentProgram(outputs[v], values[v]);
            if (!error.empty()) {
                ADD_FAILURE() << variant.Name << " " << error << "\n" << outputs[v];
                return;
            }
            // Points land on the target: the comparison is not of two empty images.
            if (vertex && variant.Reference < 0) {
                EXPECT_TRUE(std::any_of(values[v].begin(), values[v].end(),
                                        [](float value) { return value != -7.0f; }))
                    << variant.Name << " drew nothing\n"
                    << outputs[v];
            }
            if (variant.Reference < 0) continue;
            const std::vector<float>& reference = values[size_t(variant.Reference)];
            ASSERT_EQ(values[v].size(), reference.size());
            for (size_t k = 0; k < reference.size(); ++k)
                if (!Close(values[v][k], reference[k])) {
                    ADD_FAILURE() << variant.Name << " computes " << values[v][k] << " instead of "
                                  << reference[k] << " at value " << k << "\n--- reference:\n"
                                  << outputs[size_t(variant.Reference)] << "--- " << variant.Name
                                  << ":\n"
                                  << outputs[v] << "--- source:\n"
                                  << source;
                    // One difference is enough: a single wrong instruction can spoil hundreds of
                    // values.
                    break;
                }
        }
    }

    GLuint Framebuffer = 0, DepthBuffer = 0, ColorTexture = 0, SampledTexture = 0;
    std::vector<TPoint> Points;
    float Parameters[64] = {};
};

std::string ReadText(const std::filesystem::path& path) {
    return ReadFileText(path.string());
}

// The example corpus and kestrel's two shaders.
TEST_F(OptimizerDifferential, ExamplePrograms) {
    std::vector<std::filesystem::path> files;
    for (const char* folder : {"examples/shaders", "kestrel/shader"}) {
        std::filesystem::path path = std::filesystem::path(BIRDS_SOURCE_DIR) / folder;
        // A folder that does not exist is passed over without a failure.
        if (std::filesystem::is_directory(path))
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file()) files.push_back(entry.path());
    }
    // Directory iteration has no set order; sorting keeps the order of the run, and of its
    // failures, stable.
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files)
        CheckProgram(file.filename().string(), ReadText(file));
}

TEST_F(OptimizerDifferential, RandomStraightLinePrograms) {
    // The trace carries the kind and the seed, which together are enough to build a failing
    // program again.
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        CheckProgram("vertex " + std::to_string(seed),
                     RandomProgram(TProgramTarget::Vertex, false, seed));
        CheckProgram("fragment " + std::to_string(seed),
                     RandomProgram(TProgramTarget::Fragment, false, seed));
    }
}

TEST_F(OptimizerDifferential, RandomPredicatedPrograms) {
    // These seeds do not overlap with the 1 to 24 of the straight-line test.
    for (uint32_t seed = 101; seed <= 124; ++seed) {
        CheckProgram("vertex " + std::to_string(seed),
                     RandomProgram(TProgramTarget::Vertex, true, seed));
        CheckProgram("fragment " + std::to_string(seed),
                     RandomProgram(TProgramTarget::Fragment, true, seed));
    }
}

} // namespace
