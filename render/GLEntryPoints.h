// The names the OpenGL binding resolves, as X-macro lists. Each entry X(name) becomes a function
// pointer gl::name (or glu::name) of the type of the published prototype "glname".
// Extension entries carry the extension that must be in GL_EXTENSIONS for the name to be looked up.
#pragma once

// The lists keep one entry per line, their backslashes unaligned, so that an entry added or
// removed is a one-line change.
// clang-format off

// OpenGL 1.1, resolved from the OpenGL library's exports.
#define BIRDS_GL11_FUNCTIONS(X) \
    X(ClearIndex) \
    X(ClearColor) \
    X(Clear) \
    X(IndexMask) \
    X(ColorMask) \
    X(AlphaFunc) \
    X(BlendFunc) \
    X(LogicOp) \
    X(CullFace) \
    X(FrontFace) \
    X(PointSize) \
    X(LineWidth) \
    X(LineStipple) \
    X(PolygonMode) \
    X(PolygonOffset) \
    X(PolygonStipple) \
    X(GetPolygonStipple) \
    X(EdgeFlag) \
    X(EdgeFlagv) \
    X(Scissor) \
    X(ClipPlane) \
    X(GetClipPlane) \
    X(DrawBuffer) \
    X(ReadBuffer) \
    X(Enable) \
    X(Disable) \
    X(IsEnabled) \
    X(EnableClientState) \
    X(DisableClientState) \
    X(GetBooleanv) \
    X(GetDoublev) \
    X(GetFloatv) \
    X(GetIntegerv) \
    X(PushAttrib) \
    X(PopAttrib) \
    X(PushClientAttrib) \
    X(PopClientAttrib) \
    X(RenderMode) \
    X(GetError) \
    X(GetString) \
    X(Finish) \
    X(Flush) \
    X(Hint) \
    X(ClearDepth) \
    X(DepthFunc) \
    X(DepthMask) \
    X(DepthRange) \
    X(ClearAccum) \
    X(Accum) \
    X(MatrixMode) \
    X(Ortho) \
    X(Frustum) \
    X(Viewport) \
    X(PushMatrix) \
    X(PopMatrix) \
    X(LoadIdentity) \
    X(LoadMatrixd) \
    X(LoadMatrixf) \
    X(MultMatrixd) \
    X(MultMatrixf) \
    X(Rotated) \
    X(Rotatef) \
    X(Scaled) \
    X(Scalef) \
    X(Translated) \
    X(Translatef) \
    X(IsList) \
    X(DeleteLists) \
    X(GenLists) \
    X(NewList) \
    X(EndList) \
    X(CallList) \
    X(CallLists) \
    X(ListBase) \
    X(Begin) \
    X(End) \
    X(Vertex2d) \
    X(Vertex2f) \
    X(Vertex2i) \
    X(Vertex2s) \
    X(Vertex3d) \
    X(Vertex3f) \
    X(Vertex3i) \
    X(Vertex3s) \
    X(Vertex4d) \
    X(Vertex4f) \
    X(Vertex4i) \
    X(Vertex4s) \
    X(Vertex2dv) \
    X(Vertex2fv) \
    X(Vertex2iv) \
    X(Vertex2sv) \
    X(Vertex3dv) \
    X(Vertex3fv) \
    X(Vertex3iv) \
    X(Vertex3sv) \
    X(Vertex4dv) \
    X(Vertex4fv) \
    X(Vertex4iv) \
    X(Vertex4sv) \
    X(Normal3b) \
    X(Normal3d) \
    X(Normal3f) \
    X(Normal3i) \
    X(Normal3s) \
    X(Normal3bv) \
    X(Normal3dv) \
    X(Normal3fv) \
    X(Normal3iv) \
    X(Normal3sv) \
    X(Indexd) \
    X(Indexf) \
    X(Indexi) \
    X(Indexs) \
    X(Indexub) \
    X(Indexdv) \
    X(Indexfv) \
    X(Indexiv) \
    X(Indexsv) \
    X(Indexubv) \
    X(Color3b) \
    X(Color3d) \
    X(Color3f) \
    X(Color3i) \
    X(Color3s) \
    X(Color3ub) \
    X(Color3ui) \
    X(Color3us) \
    X(Color4b) \
    X(Color4d) \
    X(Color4f) \
    X(Color4i) \
    X(Color4s) \
    X(Color4ub) \
    X(Color4ui) \
    X(Color4us) \
    X(Color3bv) \
    X(Color3dv) \
    X(Color3fv) \
    X(Color3iv) \
    X(Color3sv) \
    X(Color3ubv) \
    X(Color3uiv) \
    X(Color3usv) \
    X(Color4bv) \
    X(Color4dv) \
    X(Color4fv) \
    X(Color4iv) \
    X(Color4sv) \
    X(Color4ubv) \
    X(Color4uiv) \
    X(Color4usv) \
    X(TexCoord1d) \
    X(TexCoord1f) \
    X(TexCoord1i) \
    X(TexCoord1s) \
    X(TexCoord2d) \
    X(TexCoord2f) \
    X(TexCoord2i) \
    X(TexCoord2s) \
    X(TexCoord3d) \
    X(TexCoord3f) \
    X(TexCoord3i) \
    X(TexCoord3s) \
    X(TexCoord4d) \
    X(TexCoord4f) \
    X(TexCoord4i) \
    X(TexCoord4s) \
    X(TexCoord1dv) \
    X(TexCoord1fv) \
    X(TexCoord1iv) \
    X(TexCoord1sv) \
    X(TexCoord2dv) \
    X(TexCoord2fv) \
    X(TexCoord2iv) \
    X(TexCoord2sv) \
    X(TexCoord3dv) \
    X(TexCoord3fv) \
    X(TexCoord3iv) \
    X(TexCoord3sv) \
    X(TexCoord4dv) \
    X(TexCoord4fv) \
    X(TexCoord4iv) \
    X(TexCoord4sv) \
    X(RasterPos2d) \
    X(RasterPos2f) \
    X(RasterPos2i) \
    X(RasterPos2s) \
    X(RasterPos3d) \
    X(RasterPos3f) \
    X(RasterPos3i) \
    X(RasterPos3s) \
    X(RasterPos4d) \
    X(RasterPos4f) \
    X(RasterPos4i) \
    X(RasterPos4s) \
    X(RasterPos2dv) \
    X(RasterPos2fv) \
    X(RasterPos2iv) \
    X(RasterPos2sv) \
    X(RasterPos3dv) \
    X(RasterPos3fv) \
    X(RasterPos3iv) \
    X(RasterPos3sv) \
    X(RasterPos4dv) \
    X(RasterPos4fv) \
    X(RasterPos4iv) \
    X(RasterPos4sv) \
    X(Rectd) \
    X(Rectf) \
    X(Recti) \
    X(Rects) \
    X(Rectdv) \
    X(Rectfv) \
    X(Rectiv) \
    X(Rectsv) \
    X(VertexPointer) \
    X(NormalPointer) \
    X(ColorPointer) \
    X(IndexPointer) \
    X(TexCoordPointer) \
    X(EdgeFlagPointer) \
    X(GetPointerv) \
    X(ArrayElement) \
    X(DrawArrays) \
    X(DrawElements) \
    X(InterleavedArrays) \
    X(ShadeModel) \
    X(Lightf) \
    X(Lighti) \
    X(Lightfv) \
    X(Lightiv) \
    X(GetLightfv) \
    X(GetLightiv) \
    X(LightModelf) \
    X(LightModeli) \
    X(LightModelfv) \
    X(LightModeliv) \
    X(Materialf) \
    X(Materiali) \
    X(Materialfv) \
    X(Materialiv) \
    X(GetMaterialfv) \
    X(GetMaterialiv) \
    X(ColorMaterial) \
    X(PixelZoom) \
    X(PixelStoref) \
    X(PixelStorei) \
    X(PixelTransferf) \
    X(PixelTransferi) \
    X(PixelMapfv) \
    X(PixelMapuiv) \
    X(PixelMapusv) \
    X(GetPixelMapfv) \
    X(GetPixelMapuiv) \
    X(GetPixelMapusv) \
    X(Bitmap) \
    X(ReadPixels) \
    X(DrawPixels) \
    X(CopyPixels) \
    X(StencilFunc) \
    X(StencilMask) \
    X(StencilOp) \
    X(ClearStencil) \
    X(TexGend) \
    X(TexGenf) \
    X(TexGeni) \
    X(TexGendv) \
    X(TexGenfv) \
    X(TexGeniv) \
    X(GetTexGendv) \
    X(GetTexGenfv) \
    X(GetTexGeniv) \
    X(TexEnvf) \
    X(TexEnvi) \
    X(TexEnvfv) \
    X(TexEnviv) \
    X(GetTexEnvfv) \
    X(GetTexEnviv) \
    X(TexParameterf) \
    X(TexParameteri) \
    X(TexParameterfv) \
    X(TexParameteriv) \
    X(GetTexParameterfv) \
    X(GetTexParameteriv) \
    X(GetTexLevelParameterfv) \
    X(GetTexLevelParameteriv) \
    X(TexImage1D) \
    X(TexImage2D) \
    X(GetTexImage) \
    X(GenTextures) \
    X(DeleteTextures) \
    X(BindTexture) \
    X(PrioritizeTextures) \
    X(AreTexturesResident) \
    X(IsTexture) \
    X(TexSubImage1D) \
    X(TexSubImage2D) \
    X(CopyTexImage1D) \
    X(CopyTexImage2D) \
    X(CopyTexSubImage1D) \
    X(CopyTexSubImage2D) \
    X(Map1d) \
    X(Map1f) \
    X(Map2d) \
    X(Map2f) \
    X(GetMapdv) \
    X(GetMapfv) \
    X(GetMapiv) \
    X(EvalCoord1d) \
    X(EvalCoord1f) \
    X(EvalCoord1dv) \
    X(EvalCoord1fv) \
    X(EvalCoord2d) \
    X(EvalCoord2f) \
    X(EvalCoord2dv) \
    X(EvalCoord2fv) \
    X(MapGrid1d) \
    X(MapGrid1f) \
    X(MapGrid2d) \
    X(MapGrid2f) \
    X(EvalPoint1) \
    X(EvalPoint2) \
    X(EvalMesh1) \
    X(EvalMesh2) \
    X(Fogf) \
    X(Fogi) \
    X(Fogfv) \
    X(Fogiv) \
    X(FeedbackBuffer) \
    X(PassThrough) \
    X(SelectBuffer) \
    X(InitNames) \
    X(LoadName) \
    X(PushName) \
    X(PopName) \
    /* end */

// GLU, resolved from the GLU library's exports.
#define BIRDS_GLU_FUNCTIONS(X) \
    X(BeginCurve) \
    X(BeginPolygon) \
    X(BeginSurface) \
    X(BeginTrim) \
    X(Build1DMipmapLevels) \
    X(Build1DMipmaps) \
    X(Build2DMipmapLevels) \
    X(Build2DMipmaps) \
    X(Build3DMipmapLevels) \
    X(Build3DMipmaps) \
    X(CheckExtension) \
    X(Cylinder) \
    X(DeleteNurbsRenderer) \
    X(DeleteQuadric) \
    X(DeleteTess) \
    X(Disk) \
    X(EndCurve) \
    X(EndPolygon) \
    X(EndSurface) \
    X(EndTrim) \
    X(ErrorString) \
    X(GetNurbsProperty) \
    X(GetString) \
    X(GetTessProperty) \
    X(LoadSamplingMatrices) \
    X(LookAt) \
    X(NewNurbsRenderer) \
    X(NewQuadric) \
    X(NewTess) \
    X(NextContour) \
    X(NurbsCallback) \
    X(NurbsCallbackData) \
    X(NurbsCallbackDataEXT) \
    X(NurbsCurve) \
    X(NurbsProperty) \
    X(NurbsSurface) \
    X(Ortho2D) \
    X(PartialDisk) \
    X(Perspective) \
    X(PickMatrix) \
    X(Project) \
    X(PwlCurve) \
    X(QuadricCallback) \
    X(QuadricDrawStyle) \
    X(QuadricNormals) \
    X(QuadricOrientation) \
    X(QuadricTexture) \
    X(ScaleImage) \
    X(Sphere) \
    X(TessBeginContour) \
    X(TessBeginPolygon) \
    X(TessCallback) \
    X(TessEndContour) \
    X(TessEndPolygon) \
    X(TessNormal) \
    X(TessProperty) \
    X(TessVertex) \
    X(UnProject) \
    X(UnProject4) \
    /* end */

// Extension entry points, resolved with a current context when their extension is offered.
#define BIRDS_GL_EXTENSION_FUNCTIONS(X) \
    /* shared by ARB_vertex_program and ARB_fragment_program */ \
    X("GL_ARB_vertex_program", ProgramStringARB) \
    X("GL_ARB_vertex_program", BindProgramARB) \
    X("GL_ARB_vertex_program", DeleteProgramsARB) \
    X("GL_ARB_vertex_program", GenProgramsARB) \
    X("GL_ARB_vertex_program", ProgramEnvParameter4dARB) \
    X("GL_ARB_vertex_program", ProgramEnvParameter4dvARB) \
    X("GL_ARB_vertex_program", ProgramEnvParameter4fARB) \
    X("GL_ARB_vertex_program", ProgramEnvParameter4fvARB) \
    X("GL_ARB_vertex_program", ProgramLocalParameter4dARB) \
    X("GL_ARB_vertex_program", ProgramLocalParameter4dvARB) \
    X("GL_ARB_vertex_program", ProgramLocalParameter4fARB) \
    X("GL_ARB_vertex_program", ProgramLocalParameter4fvARB) \
    X("GL_ARB_vertex_program", GetProgramEnvParameterdvARB) \
    X("GL_ARB_vertex_program", GetProgramEnvParameterfvARB) \
    X("GL_ARB_vertex_program", GetProgramLocalParameterdvARB) \
    X("GL_ARB_vertex_program", GetProgramLocalParameterfvARB) \
    X("GL_ARB_vertex_program", GetProgramivARB) \
    X("GL_ARB_vertex_program", GetProgramStringARB) \
    X("GL_ARB_vertex_program", IsProgramARB) \
    X("GL_ARB_vertex_program", VertexAttrib1dARB) \
    X("GL_ARB_vertex_program", VertexAttrib1dvARB) \
    X("GL_ARB_vertex_program", VertexAttrib1fARB) \
    X("GL_ARB_vertex_program", VertexAttrib1fvARB) \
    X("GL_ARB_vertex_program", VertexAttrib1sARB) \
    X("GL_ARB_vertex_program", VertexAttrib1svARB) \
    X("GL_ARB_vertex_program", VertexAttrib2dARB) \
    X("GL_ARB_vertex_program", VertexAttrib2dvARB) \
    X("GL_ARB_vertex_program", VertexAttrib2fARB) \
    X("GL_ARB_vertex_program", VertexAttrib2fvARB) \
    X("GL_ARB_vertex_program", VertexAttrib2sARB) \
    X("GL_ARB_vertex_program", VertexAttrib2svARB) \
    X("GL_ARB_vertex_program", VertexAttrib3dARB) \
    X("GL_ARB_vertex_program", VertexAttrib3dvARB) \
    X("GL_ARB_vertex_program", VertexAttrib3fARB) \
    X("GL_ARB_vertex_program", VertexAttrib3fvARB) \
    X("GL_ARB_vertex_program", VertexAttrib3sARB) \
    X("GL_ARB_vertex_program", VertexAttrib3svARB) \
    X("GL_ARB_vertex_program", VertexAttrib4NbvARB) \
    X("GL_ARB_vertex_program", VertexAttrib4NivARB) \
    X("GL_ARB_vertex_program", VertexAttrib4NsvARB) \
    X("GL_ARB_vertex_program", VertexAttrib4NubARB) \
    X("GL_ARB_vertex_program", VertexAttrib4NubvARB) \
    X("GL_ARB_vertex_program", VertexAttrib4NuivARB) \
    X("GL_ARB_vertex_program", VertexAttrib4NusvARB) \
    X("GL_ARB_vertex_program", VertexAttrib4bvARB) \
    X("GL_ARB_vertex_program", VertexAttrib4dARB) \
    X("GL_ARB_vertex_program", VertexAttrib4dvARB) \
    X("GL_ARB_vertex_program", VertexAttrib4fARB) \
    X("GL_ARB_vertex_program", VertexAttrib4fvARB) \
    X("GL_ARB_vertex_program", VertexAttrib4ivARB) \
    X("GL_ARB_vertex_program", VertexAttrib4sARB) \
    X("GL_ARB_vertex_program", VertexAttrib4svARB) \
    X("GL_ARB_vertex_program", VertexAttrib4ubvARB) \
    X("GL_ARB_vertex_program", VertexAttrib4uivARB) \
    X("GL_ARB_vertex_program", VertexAttrib4usvARB) \
    X("GL_ARB_vertex_program", VertexAttribPointerARB) \
    X("GL_ARB_vertex_program", EnableVertexAttribArrayARB) \
    X("GL_ARB_vertex_program", DisableVertexAttribArrayARB) \
    X("GL_ARB_vertex_program", GetVertexAttribdvARB) \
    X("GL_ARB_vertex_program", GetVertexAttribfvARB) \
    X("GL_ARB_vertex_program", GetVertexAttribivARB) \
    X("GL_ARB_vertex_program", GetVertexAttribPointervARB) \
    X("GL_ARB_vertex_buffer_object", BindBufferARB) \
    X("GL_ARB_vertex_buffer_object", DeleteBuffersARB) \
    X("GL_ARB_vertex_buffer_object", GenBuffersARB) \
    X("GL_ARB_vertex_buffer_object", IsBufferARB) \
    X("GL_ARB_vertex_buffer_object", BufferDataARB) \
    X("GL_ARB_vertex_buffer_object", BufferSubDataARB) \
    X("GL_ARB_vertex_buffer_object", GetBufferSubDataARB) \
    X("GL_ARB_vertex_buffer_object", MapBufferARB) \
    X("GL_ARB_vertex_buffer_object", UnmapBufferARB) \
    X("GL_ARB_vertex_buffer_object", GetBufferParameterivARB) \
    X("GL_ARB_vertex_buffer_object", GetBufferPointervARB) \
    X("GL_ARB_multitexture", ActiveTextureARB) \
    X("GL_ARB_multitexture", ClientActiveTextureARB) \
    X("GL_ARB_multitexture", MultiTexCoord1dARB) \
    X("GL_ARB_multitexture", MultiTexCoord1dvARB) \
    X("GL_ARB_multitexture", MultiTexCoord1fARB) \
    X("GL_ARB_multitexture", MultiTexCoord1fvARB) \
    X("GL_ARB_multitexture", MultiTexCoord1iARB) \
    X("GL_ARB_multitexture", MultiTexCoord1ivARB) \
    X("GL_ARB_multitexture", MultiTexCoord1sARB) \
    X("GL_ARB_multitexture", MultiTexCoord1svARB) \
    X("GL_ARB_multitexture", MultiTexCoord2dARB) \
    X("GL_ARB_multitexture", MultiTexCoord2dvARB) \
    X("GL_ARB_multitexture", MultiTexCoord2fARB) \
    X("GL_ARB_multitexture", MultiTexCoord2fvARB) \
    X("GL_ARB_multitexture", MultiTexCoord2iARB) \
    X("GL_ARB_multitexture", MultiTexCoord2ivARB) \
    X("GL_ARB_multitexture", MultiTexCoord2sARB) \
    X("GL_ARB_multitexture", MultiTexCoord2svARB) \
    X("GL_ARB_multitexture", MultiTexCoord3dARB) \
    X("GL_ARB_multitexture", MultiTexCoord3dvARB) \
    X("GL_ARB_multitexture", MultiTexCoord3fARB) \
    X("GL_ARB_multitexture", MultiTexCoord3fvARB) \
    X("GL_ARB_multitexture", MultiTexCoord3iARB) \
    X("GL_ARB_multitexture", MultiTexCoord3ivARB) \
    X("GL_ARB_multitexture", MultiTexCoord3sARB) \
    X("GL_ARB_multitexture", MultiTexCoord3svARB) \
    X("GL_ARB_multitexture", MultiTexCoord4dARB) \
    X("GL_ARB_multitexture", MultiTexCoord4dvARB) \
    X("GL_ARB_multitexture", MultiTexCoord4fARB) \
    X("GL_ARB_multitexture", MultiTexCoord4fvARB) \
    X("GL_ARB_multitexture", MultiTexCoord4iARB) \
    X("GL_ARB_multitexture", MultiTexCoord4ivARB) \
    X("GL_ARB_multitexture", MultiTexCoord4sARB) \
    X("GL_ARB_multitexture", MultiTexCoord4svARB) \
    X("GL_ATI_pn_triangles", PNTrianglesiATI) \
    X("GL_ATI_pn_triangles", PNTrianglesfATI) \
    X("GL_EXT_framebuffer_object", IsRenderbufferEXT) \
    X("GL_EXT_framebuffer_object", BindRenderbufferEXT) \
    X("GL_EXT_framebuffer_object", DeleteRenderbuffersEXT) \
    X("GL_EXT_framebuffer_object", GenRenderbuffersEXT) \
    X("GL_EXT_framebuffer_object", RenderbufferStorageEXT) \
    X("GL_EXT_framebuffer_object", GetRenderbufferParameterivEXT) \
    X("GL_EXT_framebuffer_object", IsFramebufferEXT) \
    X("GL_EXT_framebuffer_object", BindFramebufferEXT) \
    X("GL_EXT_framebuffer_object", DeleteFramebuffersEXT) \
    X("GL_EXT_framebuffer_object", GenFramebuffersEXT) \
    X("GL_EXT_framebuffer_object", CheckFramebufferStatusEXT) \
    X("GL_EXT_framebuffer_object", FramebufferTexture1DEXT) \
    X("GL_EXT_framebuffer_object", FramebufferTexture2DEXT) \
    X("GL_EXT_framebuffer_object", FramebufferTexture3DEXT) \
    X("GL_EXT_framebuffer_object", FramebufferRenderbufferEXT) \
    X("GL_EXT_framebuffer_object", GetFramebufferAttachmentParameterivEXT) \
    X("GL_EXT_framebuffer_object", GenerateMipmapEXT) \
    X("GL_ARB_color_buffer_float", ClampColorARB) \
    X("GL_ARB_texture_compression", CompressedTexImage3DARB) \
    X("GL_ARB_texture_compression", CompressedTexImage2DARB) \
    X("GL_ARB_texture_compression", CompressedTexImage1DARB) \
    X("GL_ARB_texture_compression", CompressedTexSubImage3DARB) \
    X("GL_ARB_texture_compression", CompressedTexSubImage2DARB) \
    X("GL_ARB_texture_compression", CompressedTexSubImage1DARB) \
    X("GL_ARB_texture_compression", GetCompressedTexImageARB) \
    /* the OpenGL 2.0 shader entry points, offered with ARB_shader_objects */ \
    X("GL_ARB_shader_objects", CreateShader) \
    X("GL_ARB_shader_objects", ShaderSource) \
    X("GL_ARB_shader_objects", CompileShader) \
    X("GL_ARB_shader_objects", GetShaderiv) \
    X("GL_ARB_shader_objects", GetShaderInfoLog) \
    X("GL_ARB_shader_objects", DeleteShader) \
    X("GL_ARB_shader_objects", CreateProgram) \
    X("GL_ARB_shader_objects", AttachShader) \
    X("GL_ARB_shader_objects", LinkProgram) \
    X("GL_ARB_shader_objects", GetProgramiv) \
    X("GL_ARB_shader_objects", GetProgramInfoLog) \
    X("GL_ARB_shader_objects", UseProgram) \
    X("GL_ARB_shader_objects", DeleteProgram) \
    X("GL_ARB_shader_objects", GetUniformLocation) \
    X("GL_ARB_shader_objects", Uniform4fv) \
    X("GL_ARB_shader_objects", Uniform1i) \
    X("GL_ARB_shader_objects", UniformMatrix4fv) \
    X("GL_ARB_shader_objects", BindAttribLocation) \
    X("GL_ARB_shader_objects", VertexAttrib4f) \
    /* end */
// clang-format on
