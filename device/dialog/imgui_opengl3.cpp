// Dear ImGui's OpenGL 3 renderer, the example source that the imgui package
// ships, compiled here on the OpenGL entry points the device layer uses
// (libepoxy) instead of the loader it brings.

#include <epoxy/gl.h>

#define IMGUI_IMPL_OPENGL_LOADER_CUSTOM
#include "imgui_impl_opengl3.cpp"
