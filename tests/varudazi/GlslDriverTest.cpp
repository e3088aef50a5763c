// The GLSL targets on the driver: every GLSL output of the program corpus compiles and links on
// Mesa in the context of its version (glsl120 in a compatibility context, glsl330 in a 3.3 core
// context, essl100 and essl300 in an ES 3.0 context), each stage together with a small shader
// of the other stage that passes the varyings on; vertex and fragment programs compiled
// separately link by the varyings' names.
#include "TargetPrograms.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <gtest/gtest.h>

namespace {

// Hands generated GLSL to a real driver and fails with the driver's own log when a stage does not
// compile or a pair does not link. TShaderContext makes a hidden window with a context of the
// requested kind and looks up the shader functions there; its Link turns two source texts into an
// error string that is empty on success. The tests make one context per target, assert Ready()
// before the first Link, and compare the returned string with the empty one. Nothing is drawn:
// only compile and link status count.
enum class TContextKind { Compatibility, Core33, Es30 };

// A hidden window with a context of the kind and the shader entry points of that context.
class TShaderContext {
  public:
    // Stops at the first step that fails and leaves the later members null. Nothing is thrown, so
    // the caller must ask Ready() before it calls Link.
    explicit TShaderContext(TContextKind kind) {
        // The offscreen driver needs no display server. The hint has to come before the video
        // subsystem starts, because SDL chooses its driver there.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        // The GL library stays loaded for the whole run: unloaded with each window, the driver
        // would leave allocations that LeakSanitizer can no longer trace to it.
        static const bool loaded = SDL_GL_LoadLibrary(nullptr) == 0;
        // The static is set once per process: after a failed load, later contexts stop here too
        // without trying again.
        if (!loaded) return;
        // SDL keeps these attributes between windows, so a core profile asked for by an earlier
        // context would otherwise carry over. Compatibility has no branch below and relies on the
        // defaults restored here.
        SDL_GL_ResetAttributes();
        if (kind == TContextKind::Core33) {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        } else if (kind == TContextKind::Es30) {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        }
        Window = SDL_CreateWindow("glsl", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (Window) Context = SDL_GL_CreateContext(Window);
        SDL_GL_ResetAttributes();
        if (!Context) return;
        // The context has to be current before the lookups below and before the GL calls in Link.
        SDL_GL_MakeCurrent(Window, Context);
        // Takes the member by reference and casts the address to that member's own type, so a call
        // needs only the pointer and the GL name.
        auto resolve = [](auto& pointer, const char* name) {
            pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(
                SDL_GL_GetProcAddress(name));
        };
        resolve(CreateShader, "glCreateShader");
        resolve(ShaderSource, "glShaderSource");
        resolve(CompileShader, "glCompileShader");
        resolve(GetShaderiv, "glGetShaderiv");
        resolve(GetShaderInfoLog, "glGetShaderInfoLog");
        resolve(DeleteShader, "glDeleteShader");
        resolve(CreateProgram, "glCreateProgram");
        resolve(AttachShader, "glAttachShader");
        resolve(LinkProgram, "glLinkProgram");
        resolve(GetProgramiv, "glGetProgramiv");
        resolve(GetProgramInfoLog, "glGetProgramInfoLog");
        resolve(DeleteProgram, "glDeleteProgram");
    }
    // The context goes before the window it was made for. Both are tested because the constructor
    // may have stopped early.
    ~TShaderContext() {
        if (Context) SDL_GL_DeleteContext(Context);
        if (Window) SDL_DestroyWindow(Window);
    }
    // The destructor deletes the window and the context, so a copy would delete them a second
    // time.
    TShaderContext(const TShaderContext&) = delete;
    TShaderContext& operator=(const TShaderContext&) = delete;

    // Two of the entry points stand for the whole set; the other pointers are not tested.
    bool Ready() const { return Context && CreateShader && LinkProgram; }

    // Compiles both stages and links them; the driver's complaint, or empty.
    std::string Link(const std::string& vertex, const std::string& fragment) {
        std::string error;
        GLuint program = CreateProgram();
        // A braced list is evaluated left to right, and Compile writes to error only while it is
        // empty, so the vertex stage's message wins when both stages fail.
        GLuint shaders[2] = {Compile(GL_VERTEX_SHADER, vertex, error),
                             Compile(GL_FRAGMENT_SHADER, fragment, error)};
        // Linking a stage that did not compile would fail as well, so the link is left out and the
        // compile log stays the reported cause.
        if (error.empty()) {
            AttachShader(program, shaders[0]);
            AttachShader(program, shaders[1]);
            LinkProgram(program);
            GLint linked = 0;
            GetProgramiv(program, GL_LINK_STATUS, &linked);
            if (!linked) {
                char log[4096] = {};
                GetProgramInfoLog(program, sizeof log, nullptr, log);
                error = std::string("link: ") + log;
            }
        }
        // Reached on the failure paths too. GL only marks a shader that is still attached and
        // frees it with the program, so this order leaves nothing behind.
        DeleteShader(shaders[0]);
        DeleteShader(shaders[1]);
        DeleteProgram(program);
        return error;
    }

  private:
    // Returns the shader object even when compilation failed, so that Link can delete it; the
    // failure shows only in error.
    GLuint Compile(GLenum stage, const std::string& text, std::string& error) {
        GLuint shader = CreateShader(stage);
        const GLchar* source = text.c_str();
        // With a null length array GL reads the string up to its terminating zero. It copies the
        // text, so source need not outlive the call.
        ShaderSource(shader, 1, &source, nullptr);
        CompileShader(shader);
        GLint compiled = 0;
        GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (!compiled && error.empty()) {
            // A longer log is cut to 4095 characters and a terminating zero.
            char log[4096] = {};
            GetShaderInfoLog(shader, sizeof log, nullptr, log);
            error = std::string(stage == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + log;
        }
        return shader;
    }

    SDL_Window* Window = nullptr;
    SDL_GLContext Context = nullptr;
    PFNGLCREATESHADERPROC CreateShader = nullptr;
    PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
    PFNGLCOMPILESHADERPROC CompileShader = nullptr;
    PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
    PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog = nullptr;
    PFNGLDELETESHADERPROC DeleteShader = nullptr;
    PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
    PFNGLATTACHSHADERPROC AttachShader = nullptr;
    PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
    PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
    PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog = nullptr;
    PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
};

// Pairs a target with the context that must accept its GLSL version. An ES 3.0 context also takes
// ESSL 1.00, so Essl100 and Essl300 share one kind.
struct TTargetContext {
    TShaderTarget Target;
    TContextKind Kind;
};

TEST(GlslDriver, EveryGlslOutputCompilesAndLinksInTheContextOfItsVersion) {
    const TTargetContext targets[] = {{TShaderTarget::Glsl120, TContextKind::Compatibility},
                                      {TShaderTarget::Glsl330, TContextKind::Core33},
                                      {TShaderTarget::Essl100, TContextKind::Es30},
                                      {TShaderTarget::Essl300, TContextKind::Es30}};
    std::vector<TNamedProgram> programs = TargetPrograms(RandomProgramsOnGlslTargets(20));
    // Each program's source as handed over, and its stage: the same on every target, made once.
    std::vector<std::string> texts;
    // Entry i of programs, texts and stages belongs to the same program.
    std::vector<TArbStage> stages;
    for (const TNamedProgram& program : programs) {
        texts.push_back(Crlf(program.Source));
        stages.push_back(ArbStage(texts.back()));
    }
    for (const TTargetContext& t : targets) {
        TShaderContext context(t.Kind);
        ASSERT_TRUE(context.Ready()) << TargetName(t.Target) << ": no context: " << SDL_GetError();
        for (size_t i = 0; i < programs.size(); ++i) {
            const TNamedProgram& program = programs[i];
            // An error met while finding the stage counts as a refusal, and the compiler is then
            // not called.
            std::string glsl, refusal = stages[i].Error;
            if (refusal.empty()) {
                try {
                    CompileShader(texts[i], nullptr, nullptr, nullptr, glsl, t.Target);
                } catch (const ESyntaxError& e) {
                    refusal = e.what();
                }
            }
            if (!refusal.empty()) {
                // A refusal that RefusedByTarget accepts skips the program on this target; another
                // one fails the test. Either way there is no output to link.
                if (!RefusedByTarget(refusal)) ADD_FAILURE() << program.Name << ": " << refusal;
                continue;
            }
            bool vertex = stages[i].Vertex;
            std::string other = Companion(t.Target, vertex, glsl);
            // Link takes the vertex text first, so the arguments swap places for a fragment
            // program.
            std::string error = vertex ? context.Link(glsl, other) : context.Link(other, glsl);
            EXPECT_EQ(error, "") << program.Name << " on " << TargetName(t.Target) << "\n" << glsl;
        }
    }
}

// The example pair varyings.vp and varyings.fp, compiled separately, link by the varyings'
// names; so do kestrel's vertex programs with a fragment program that reads their results.
TEST(GlslDriver, SeparatelyCompiledStagesLinkByName) {
    std::string vertexSource =
        ReadText(std::filesystem::path(BIRDS_SOURCE_DIR) / "examples/shaders/varyings.vp");
    std::string fragmentSource =
        ReadText(std::filesystem::path(BIRDS_SOURCE_DIR) / "examples/shaders/varyings.fp");
    // This program reads the colour and texture coordinates 0 and 1, and lit writes those three
    // besides the position, so each input finds a writer.
    const std::string colour = "program c;\nuses arb_fragment_program;\nbegin\n"
                               "result.color := fragment.color * fragment.texcoord[0] + "
                               "fragment.texcoord[1];\nend.\n";
    const std::string lit = "program l;\nuses arb_vertex_program;\nbegin\n"
                            "result.position := vertex.position;\nresult.color := vertex.color;\n"
                            "result.texcoord[0] := vertex.texcoord[0];\n"
                            "result.texcoord[1] := vertex.normal;\nend.\n";
    for (TTargetContext t : {TTargetContext{TShaderTarget::Glsl330, TContextKind::Core33},
                             TTargetContext{TShaderTarget::Essl300, TContextKind::Es30},
                             TTargetContext{TShaderTarget::Essl100, TContextKind::Es30}}) {
        TShaderContext context(t.Kind);
        ASSERT_TRUE(context.Ready()) << SDL_GetError();
        for (auto [vs, fs] :
             {std::make_pair(vertexSource, fragmentSource), std::make_pair(lit, colour)}) {
            std::string vertex, fragment;
            // ESyntaxError is not caught here: both pairs have to compile on each of the three
            // targets, and a refusal fails the test.
            CompileShader(Crlf(vs), nullptr, nullptr, nullptr, vertex, t.Target);
            CompileShader(Crlf(fs), nullptr, nullptr, nullptr, fragment, t.Target);
            // The two outputs are linked directly, without a Companion, so the link succeeds only
            // if both compilations gave a shared varying the same name.
            EXPECT_EQ(context.Link(vertex, fragment), "") << TargetName(t.Target) << "\n"
                                                          << vertex << "\n"
                                                          << fragment;
        }
    }
}

} // namespace
