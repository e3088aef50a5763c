// Compiled programs against what their source means: random programs with routines, clamps of
// constants, products and calls, and scratch-using built-ins are compiled with and without the
// optimizer and register reuse, run on the driver, and every variant must compute the values
// the evaluator of the source computes (EvaluatedPrograms). Five points, one per pixel of a
// floating-point target, each select one observed value through one-hot texture coordinates.
#include "EvaluatedPrograms.h"
#include "GLTest.h"
#include "TargetPrograms.h"

#include "varudazi/PascalShader.h"

#include <cmath>

namespace {

// The number of observed values, and so also the width of the render target and a quarter of the
// floats read back. Five selectors need all of texture coordinate 0 and the x of coordinate 1.
constexpr int Points = 5;

// Put in front of the source without a line break, so that line numbers in compiler errors still
// fit the program's own source.
const char* const Variants[] = {"{$optimize-}", "{$optimize+}", "{$optimize-}{$regcount+}",
                                "{$optimize+}{$regcount+}"};

std::string Text(const TEvaluatedProgram& program) {
    std::string text;
    for (const TValue4& p : program.Parameters)
        text += "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " +
                std::to_string(p[2]) + ", " + std::to_string(p[3]) + ") ";
    return text;
}

// Holds the GL objects shared by the runs of one test: a 5x1 float framebuffer and the
// pass-through fragment program. Check compiles a program in each variant, Run and RunGlsl draw it
// and read the pixels back, and Check compares them with the evaluated values.
class SourceMeaning : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        // A skip leaves SetUp before anything is created, so Framebuffer stays 0 and TearDown has
        // nothing to delete.
        for (const char* extension : {"GL_ARB_vertex_program", "GL_ARB_fragment_program",
                                      "GL_EXT_framebuffer_object", "GL_ARB_texture_float"})
            if (!HasGLExtension(extension)) GTEST_SKIP() << extension << " is not offered";
        gl::GenTextures(1, &ColorTexture);
        gl::BindTexture(GL_TEXTURE_2D, ColorTexture);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // 32-bit float components keep negative and large results, which a normalized format would
        // cut to 0..1.
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, Points, 1, 0, GL_RGBA, GL_FLOAT, nullptr);
        gl::BindTexture(GL_TEXTURE_2D, 0);
        gl::GenFramebuffersEXT(1, &Framebuffer);
        gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, Framebuffer);
        gl::FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                    ColorTexture, 0);
        ASSERT_EQ(gl::CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT),
                  GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
        gl::Viewport(0, 0, Points, 1);
        // Clamping would cut results to 0..1 before they are compared. The entry point is tested
        // because its extension is not among those required above.
        if (gl::ClampColorARB) {
            gl::ClampColorARB(GL_CLAMP_VERTEX_COLOR_ARB, GL_FALSE);
            gl::ClampColorARB(GL_CLAMP_FRAGMENT_COLOR_ARB, GL_FALSE);
            gl::ClampColorARB(GL_CLAMP_READ_COLOR_ARB, GL_FALSE);
        }
        // Shows texture coordinate 0 as the colour, so a vertex program's observed value has to
        // leave through that output. A single point has one value for all its pixels, so
        // interpolation does not alter it.
        const std::string passThrough = "!!ARBfp1.0\nMOV result.color,fragment.texcoord[0];\nEND\n";
        ASSERT_EQ(LoadARBProgram(GL_FRAGMENT_PROGRAM_ARB, PassThrough, passThrough), "");
    }

    void TearDown() override {
        // Framebuffer tells whether SetUp got as far as creating objects. If it failed later,
        // PassThrough may still be 0, which the delete call ignores.
        if (Framebuffer) {
            gl::BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
            gl::DeleteFramebuffersEXT(1, &Framebuffer);
            gl::DeleteTextures(1, &ColorTexture);
            gl::DeleteProgramsARB(1, &PassThrough);
        }
        GLTest::TearDown();
    }

    // Runs compiled program text on the five selector points; their colours, or the driver's
    // complaint.
    std::string Run(const std::string& text, const TEvaluatedProgram& program,
                    std::vector<float>& values) {
        // The stage is read from the header of the compiled text, so the caller need not pass it.
        bool vertex = text.rfind("!!ARBvp1.0", 0) == 0;
        GLenum target = vertex ? GL_VERTEX_PROGRAM_ARB : GL_FRAGMENT_PROGRAM_ARB;
        GLuint object = 0;
        std::string error = LoadARBProgram(target, object, text);
        GLint native = 0;
        // The query concerns the program bound to the target, so it follows the loading directly.
        // A driver may accept a program beyond its native limits; that counts as an error here.
        gl::GetProgramivARB(target, GL_PROGRAM_UNDER_NATIVE_LIMITS_ARB, &native);
        if (error.empty() && !native) error = "accepted, but over the driver's native limits";
        if (error.empty()) {
            for (GLuint n = 0; n < 4; ++n) {
                const TValue4& p = program.Parameters[n];
                gl::ProgramLocalParameter4fARB(target, n, float(p[0]), float(p[1]), float(p[2]),
                                               float(p[3]));
            }
            gl::Enable(target);
            // A vertex program needs the pass-through to make its result visible. A fragment
            // program runs behind the fixed-function vertex stage, which hands the texture
            // coordinates on.
            if (vertex) {
                gl::BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, PassThrough);
                gl::Enable(GL_FRAGMENT_PROGRAM_ARB);
            }
            // Pixels that no point reaches keep -7, instead of a plausible result left by the
            // previous variant.
            gl::ClearColor(-7, -7, -7, -7);
            gl::Clear(GL_COLOR_BUFFER_BIT);
            gl::Begin(GL_POINTS);
            for (int k = 0; k < Points; ++k) {
                // Point k sets the k-th of five selectors to 1: k = 2 gives (0,0,1,0) and
                // (0,0,0,0), k = 4 gives (0,0,0,0) and (1,0,0,0).
                auto one = [k](int point) { return k == point ? 1.0f : 0.0f; };
                gl::MultiTexCoord4fARB(GL_TEXTURE0_ARB, one(0), one(1), one(2), one(3));
                gl::MultiTexCoord4fARB(GL_TEXTURE1_ARB, one(4), 0, 0, 0);
                // The centre of pixel k in clip space: k = 0 gives 1/5 - 1 = -0.8 and k = 4 gives
                // 9/5 - 1 = 0.8.
                gl::Vertex4f((2.0f * float(k) + 1.0f) / Points - 1.0f, 0, 0, 1);
            }
            gl::End();
            // Component c of point k lands at index 4k + c. After an error the vector is left as
            // the caller passed it.
            values.assign(Points * 4, 0);
            gl::ReadPixels(0, 0, Points, 1, GL_RGBA, GL_FLOAT, values.data());
            gl::Disable(GL_FRAGMENT_PROGRAM_ARB);
            gl::Disable(GL_VERTEX_PROGRAM_ARB);
        }
        gl::DeleteProgramsARB(1, &object);
        return error;
    }

    // Compiles and links GLSL text of a target with the other stage's companion and runs it on
    // the five selector points; their colours, or the driver's complaint.
    std::string RunGlsl(TShaderTarget target, const std::string& text, bool vertex,
                        const TEvaluatedProgram& program, std::vector<float>& values) {
        // A linked program needs both stages, so the one under test is paired with a companion
        // that feeds it or shows its result.
        std::string other = Companion(target, vertex, text);
        std::string error;
        GLuint object = gl::CreateProgram();
        GLuint shaders[2] = {0, 0};
        for (int stage = 0; stage < 2; ++stage) {
            bool vertexStage = stage == 0;
            shaders[stage] = gl::CreateShader(vertexStage ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
            std::string source = vertexStage == vertex ? text : other;
            const GLchar* pointer = source.c_str();
            gl::ShaderSource(shaders[stage], 1, &pointer, nullptr);
            gl::CompileShader(shaders[stage]);
            GLint compiled = 0;
            gl::GetShaderiv(shaders[stage], GL_COMPILE_STATUS, &compiled);
            // The first log is kept. The loop goes on after a failure so that both shaders exist
            // and are attached when the common cleanup runs.
            if (!compiled && error.empty()) {
                char log[4096] = {};
                gl::GetShaderInfoLog(shaders[stage], sizeof log, nullptr, log);
                error = log;
            }
            gl::AttachShader(object, shaders[stage]);
        }
        // The ES 2.0 attributes have no locations in the text: the host binds them.
        gl::BindAttribLocation(object, 0, "vertex_position");
        // Bindings take effect at the next link, so they stand before LinkProgram. Names the
        // shader does not have do no harm, and locations written in the text take precedence.
        gl::BindAttribLocation(object, 8, "vertex_texcoord0");
        gl::BindAttribLocation(object, 9, "vertex_texcoord1");
        if (error.empty()) {
            gl::LinkProgram(object);
            GLint linked = 0;
            gl::GetProgramiv(object, GL_LINK_STATUS, &linked);
            if (!linked) {
                char log[4096] = {};
                gl::GetProgramInfoLog(object, sizeof log, nullptr, log);
                error = std::string("link: ") + log;
            }
        }
        if (error.empty()) {
            gl::UseProgram(object);
            for (int n = 0; n < 4; ++n) {
                // Each array element is looked up by its own name, such as program_local[2]. The
                // location is -1 when the linked program does not use the element, and nothing is
                // set then.
                GLint location = gl::GetUniformLocation(
                    object, ("program_local[" + std::to_string(n) + "]").c_str());
                const TValue4& p = program.Parameters[size_t(n)];
                const GLfloat value[4] = {float(p[0]), float(p[1]), float(p[2]), float(p[3])};
                if (location >= 0) gl::Uniform4fv(location, 1, value);
            }
            // The GLSL 1.20 companion reads the built-in attributes, so that target is fed through
            // the classic calls; the others use generic attributes 8, 9 and 0.
            bool builtins = target == TShaderTarget::Glsl120;
            gl::ClearColor(-7, -7, -7, -7);
            gl::Clear(GL_COLOR_BUFFER_BIT);
            gl::Begin(GL_POINTS);
            for (int k = 0; k < Points; ++k) {
                auto one = [k](int point) { return k == point ? 1.0f : 0.0f; };
                float x = (2.0f * float(k) + 1.0f) / Points - 1.0f;
                if (builtins) {
                    gl::MultiTexCoord4fARB(GL_TEXTURE0_ARB, one(0), one(1), one(2), one(3));
                    gl::MultiTexCoord4fARB(GL_TEXTURE1_ARB, one(4), 0, 0, 0);
                    gl::Vertex4f(x, 0, 0, 1);
                } else {
                    gl::VertexAttrib4f(8, one(0), one(1), one(2), one(3));
                    gl::VertexAttrib4f(9, one(4), 0, 0, 0);
                    // Attribute 0 comes last because setting it emits the vertex with the
                    // attributes current at that moment; 8 and 9 set later would reach the next
                    // point.
                    gl::VertexAttrib4f(0, x, 0, 0, 1);
                }
            }
            gl::End();
            values.assign(Points * 4, 0);
            gl::ReadPixels(0, 0, Points, 1, GL_RGBA, GL_FLOAT, values.data());
            // A current GLSL program takes precedence over ARB programs, so leaving it in use
            // would spoil the next call of Run.
            gl::UseProgram(0);
        }
        gl::DeleteShader(shaders[0]);
        gl::DeleteShader(shaders[1]);
        gl::DeleteProgram(object);
        return error;
    }

    // Compiles and runs every variant of the program; each must give the evaluated values.
    void Check(const std::string& name, const TEvaluatedProgram& program, bool glsl) {
        SCOPED_TRACE(name);
        // The first failure ends the check, so the report shows one variant with its output and
        // source.
        for (const char* directives : Variants) {
            std::string text;
            try {
                CompileShader(directives + program.Source, nullptr, nullptr, nullptr, text);
            } catch (const ESyntaxError& error) {
                ADD_FAILURE() << directives << ": " << error.what() << "\n" << program.Source;
                return;
            }
            std::vector<float> values;
            std::string error = Run(text, program, values);
            if (!error.empty()) {
                ADD_FAILURE() << directives << " " << error << "\n" << text;
                return;
            }
            for (size_t k = 0; k < values.size(); ++k) {
                // Index 13, for example, is component 1 of observed value 3.
                double expected = program.Expected[k / 4][k % 4];
                // The tolerance is relative above 1 and absolute below it: 0.5 for an expected
                // 500, but 0.001 for an expected 0.01.
                if (std::fabs(values[k] - expected) > 1e-3 * std::max(1.0, std::fabs(expected))) {
                    ADD_FAILURE() << directives << " computes " << values[k] << " instead of "
                                  << expected << " for observed value " << k / 4 << " component "
                                  << k % 4 << " with program.local " << Text(program)
                                  << "\n--- output:\n"
                                  << text << "--- source:\n"
                                  << program.Source;
                    return;
                }
            }
            if (!glsl) continue;
            // Every GLSL target: the evaluated values, and the arb target's within the same
            // bound.
            bool vertex = text.rfind("!!ARBvp1.0", 0) == 0;
            // The ARB result of the same variant is in values by now and serves as a second
            // reference for each target.
            for (TShaderTarget target : GlslTargets) {
                std::string glslText;
                CompileShader(Crlf(directives + program.Source), nullptr, nullptr, nullptr,
                              glslText, target);
                std::vector<float> glslValues;
                std::string glslError = RunGlsl(target, glslText, vertex, program, glslValues);
                if (!glslError.empty()) {
                    ADD_FAILURE() << directives << " " << TargetName(target) << ": " << glslError
                                  << "\n"
                                  << glslText;
                    return;
                }
                for (size_t k = 0; k < glslValues.size(); ++k) {
                    double expected = program.Expected[k / 4][k % 4];
                    double bound = 1e-3 * std::max(1.0, std::fabs(expected));
                    // Two results can each lie within the bound of the expected value and still
                    // differ by more: with 1 expected, 0.9992 and 1.0008 both pass, but they are
                    // 0.0016 apart and fail the second comparison.
                    if (std::fabs(glslValues[k] - expected) > bound ||
                        std::fabs(glslValues[k] - values[k]) > bound) {
                        ADD_FAILURE()
                            << directives << " " << TargetName(target) << " computes "
                            << glslValues[k] << " instead of " << expected << " (arb " << values[k]
                            << ") for observed value " << k / 4 << " component " << k % 4
                            << " with program.local " << Text(program) << "\n--- output:\n"
                            << glslText << "--- source:\n"
                            << program.Source;
                        return;
                    }
                }
            }
        }
    }

    // The random programs of the target; seeds whose values come too near a tie of a comparison
    // are passed over for the next one.
    void CheckRandomPrograms(TProgramTarget target, bool glsl = false) {
        const char* targetName = target == TProgramTarget::Vertex ? "vertex " : "fragment ";
        int checked = 0;
        int count = glsl ? RandomProgramsOnGlslTargets(15) : RandomProgramsPerStage;
        // Counts the programs checked, not the seeds tried, so the last seed can exceed count.
        // Starting at 1 each time gives the same programs on every run.
        for (uint32_t seed = 1; checked < count; ++seed) {
            TEvaluatedProgram program;
            if (!EvaluatedProgram(target, seed, program)) continue;
            // The stage and seed form the trace name, which is enough to build a failing program
            // again.
            Check(targetName + std::to_string(seed), program, glsl);
            ++checked;
            // Stops at the first failing program, since each report carries a whole source and
            // output.
            if (HasFailure()) return;
        }
    }

    // Zero means not created; TearDown relies on this.
    GLuint Framebuffer = 0, ColorTexture = 0, PassThrough = 0;
};

TEST_F(SourceMeaning, RandomVertexProgramsComputeWhatTheirSourceMeans) {
    CheckRandomPrograms(TProgramTarget::Vertex);
}

TEST_F(SourceMeaning, RandomFragmentProgramsComputeWhatTheirSourceMeans) {
    CheckRandomPrograms(TProgramTarget::Fragment);
}

// The same programs on every GLSL target, in the compatibility context, which takes every GLSL
// version; each must agree with the evaluator and with the arb target.
TEST_F(SourceMeaning, RandomVertexProgramsMeanTheSameOnEveryGlslTarget) {
    // The function pointers are null when the driver lacks them. VertexAttrib4f is tested as well
    // because the targets other than GLSL 1.20 get their input through it.
    if (!gl::CreateShader || !gl::VertexAttrib4f) GTEST_SKIP() << "no GLSL entry points";
    CheckRandomPrograms(TProgramTarget::Vertex, true);
}

// Here the companion is the vertex shader, which forwards both selector coordinates to the
// fragment shader under test.
TEST_F(SourceMeaning, RandomFragmentProgramsMeanTheSameOnEveryGlslTarget) {
    if (!gl::CreateShader || !gl::VertexAttrib4f) GTEST_SKIP() << "no GLSL entry points";
    CheckRandomPrograms(TProgramTarget::Fragment, true);
}

} // namespace
