// The run-time OpenGL binding: the OpenGL and GLU libraries are loaded by name and every entry
// point the system calls is a function pointer resolved by name, gl::Begin for glBegin,
// glu::Perspective for gluPerspective, gl::ProgramStringARB for glProgramStringARB.
// A null pointer means the entry point is not available.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include "render/GLEntryPoints.h"

namespace gl {
#define BIRDS_DECLARE_GL(name) extern decltype(&::gl##name) name;
#define BIRDS_DECLARE_EXT(extension, name) extern decltype(&::gl##name) name;
BIRDS_GL11_FUNCTIONS(BIRDS_DECLARE_GL)
BIRDS_GL_EXTENSION_FUNCTIONS(BIRDS_DECLARE_EXT)
#undef BIRDS_DECLARE_GL
#undef BIRDS_DECLARE_EXT
} // namespace gl

namespace glu {
#define BIRDS_DECLARE_GLU(name) extern decltype(&::glu##name) name;
BIRDS_GLU_FUNCTIONS(BIRDS_DECLARE_GLU)
#undef BIRDS_DECLARE_GLU
} // namespace glu

inline constexpr const char* DefaultGLLibrary = "libGL.so.1";
inline constexpr const char* DefaultGLULibrary = "libGLU.so.1";

// Loads both libraries and resolves every GL 1.1 and GLU name. If either library does not load,
// both stay unloaded, every pointer is null and the result is false.
bool InitGLBinding(const char* glLibrary = DefaultGLLibrary,
                   const char* gluLibrary = DefaultGLULibrary);
// Frees both libraries and resets every entry point, extensions included, to null.
void CloseGLBinding();
// True while both libraries are loaded.
bool GLBindingLoaded();
// Resolves the extension entry points; needs a current context. Names of extensions the driver
// does not offer stay null, silently.
void ReadGLExtensions();
// The text of the last library-loading failure (dlerror), for error reports.
const char* GLBindingError();
// True when the current context offers the extension (exact name in GL_EXTENSIONS).
bool HasGLExtension(const char* name);
