// Loading the OpenGL and GLU libraries with dlopen and resolving their entry points by name.
// Extension entry points come from SDL_GL_GetProcAddress once a context is current; since the
// driver hands out stubs for any name, an entry point is only looked up when its extension is in
// the context's extension string.
#include "render/OpenGL.h"

#include <SDL.h>
#include <cstring>
#include <dlfcn.h>
#include <string>

namespace gl {
// decltype does not evaluate its operand, so naming ::gl##name takes only its type and adds no
// link-time reference to the library.
#define BIRDS_DEFINE_GL(name) decltype(&::gl##name) name = nullptr;
#define BIRDS_DEFINE_EXT(extension, name) decltype(&::gl##name) name = nullptr;
BIRDS_GL11_FUNCTIONS(BIRDS_DEFINE_GL)
BIRDS_GL_EXTENSION_FUNCTIONS(BIRDS_DEFINE_EXT)
} // namespace gl

namespace glu {
#define BIRDS_DEFINE_GLU(name) decltype(&::glu##name) name = nullptr;
BIRDS_GLU_FUNCTIONS(BIRDS_DEFINE_GLU)
} // namespace glu

namespace {
void* glLibrary = nullptr;
void* gluLibrary = nullptr;
std::string LastError;

// A name the library lacks gives null from dlsym, which InitGLBinding does not treat as a failure.
template <typename F> void Resolve(F& pointer, void* library, const char* name) {
    pointer = reinterpret_cast<F>(dlsym(library, name));
}

void ResetCore() {
#define BIRDS_RESET(name) gl::name = nullptr;
#define BIRDS_RESET_GLU(name) glu::name = nullptr;
    BIRDS_GL11_FUNCTIONS(BIRDS_RESET)
    BIRDS_GLU_FUNCTIONS(BIRDS_RESET_GLU)
#undef BIRDS_RESET
#undef BIRDS_RESET_GLU
}

void ResetExtensions() {
#define BIRDS_RESET_EXT(extension, name) gl::name = nullptr;
    BIRDS_GL_EXTENSION_FUNCTIONS(BIRDS_RESET_EXT)
#undef BIRDS_RESET_EXT
}
} // namespace

bool InitGLBinding(const char* glName, const char* gluName) {
    // Releases the handles of an earlier call, which the assignments below would otherwise lose.
    CloseGLBinding();
    // RTLD_NOW makes unresolved symbols fail here instead of at a first call; RTLD_NODELETE keeps
    // the library mapped after dlclose.
    glLibrary = dlopen(glName, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    // Copied at once, because later dl calls may overwrite dlerror's text. If both loads fail, the
    // GLU message replaces this one.
    if (!glLibrary) LastError = dlerror();
    gluLibrary = dlopen(gluName, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!gluLibrary) LastError = dlerror();
    if (!glLibrary || !gluLibrary) {
        // One library may have loaded; closing here keeps the pair all or nothing.
        CloseGLBinding();
        return false;
    }
#define BIRDS_RESOLVE(name) Resolve(gl::name, glLibrary, "gl" #name);
#define BIRDS_RESOLVE_GLU(name) Resolve(glu::name, gluLibrary, "glu" #name);
    BIRDS_GL11_FUNCTIONS(BIRDS_RESOLVE)
    BIRDS_GLU_FUNCTIONS(BIRDS_RESOLVE_GLU)
#undef BIRDS_RESOLVE
#undef BIRDS_RESOLVE_GLU
    return true;
}

void CloseGLBinding() {
    if (glLibrary) dlclose(glLibrary);
    if (gluLibrary) dlclose(gluLibrary);
    glLibrary = gluLibrary = nullptr;
    ResetCore();
    ResetExtensions();
}

bool GLBindingLoaded() {
    return glLibrary && gluLibrary;
}

const char* GLBindingError() {
    return LastError.c_str();
}

bool HasGLExtension(const char* name) {
    // Null before InitGLBinding and after CloseGLBinding; ReadGLExtensions then leaves every
    // extension pointer null.
    if (!gl::GetString) return false;
    const char* list = reinterpret_cast<const char*>(gl::GetString(GL_EXTENSIONS));
    if (!list) return false;
    const size_t length = std::strlen(name);
    // A hit inside a longer name must not count: for GL_EXT_texture in "GL_EXT_texture3D
    // GL_EXT_texture", the first hit is followed by '3', so the search resumes 14 characters on
    // and accepts the second.
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        const bool startsWord = p == list || p[-1] == ' ';
        const bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord) return true;
    }
    return false;
}

void ReadGLExtensions() {
    // Pointers found for an earlier context must not survive when the new one lacks their
    // extension.
    ResetExtensions();
#define BIRDS_RESOLVE_EXT(extension, name)                                                         \
    if (HasGLExtension(extension))                                                                 \
        gl::name = reinterpret_cast<decltype(gl::name)>(SDL_GL_GetProcAddress("gl" #name));
    BIRDS_GL_EXTENSION_FUNCTIONS(BIRDS_RESOLVE_EXT)
#undef BIRDS_RESOLVE_EXT
}
