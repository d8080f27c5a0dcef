/*
 * Turns a pair of GLSL sources into a linked OpenGL program. Each stage is compiled on its own and
 * yields a shader name or 0; the two are linked only when both succeeded. Failure messages are
 * gathered in the caller's string before the failed object is deleted.
 */
#include "device/gfx/gl_compile.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace gfx {
namespace {

// An info log as text, without its terminator.
template <class GetLength, class GetLog>
std::string InfoLog(GLuint object, GetLength get_length, GetLog get_log) {
    // The length OpenGL reports counts the terminator and is 0 when there is no log. Asking for at
    // least one byte keeps room for a terminator, so strlen stops inside the buffer.
    GLint length = 0;
    get_length(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    get_log(object, static_cast<GLsizei>(log.size()), nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    return log;
}

GLuint CompileStage(GLenum kind, const std::string& source, std::string* errors) {
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok)
        return shader;
    if (errors) {
        *errors += kind == GL_VERTEX_SHADER ? "vertex program: " : "pixel program: ";
        *errors += InfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
    }
    glDeleteShader(shader);
    return 0;
}

}  // namespace

std::uint32_t CompileAndLinkProgram(const std::string& vertex_source,
                                    const std::string& pixel_source, std::string* errors) {
    // Both stages compile, so that the messages of both are reported at once.
    const GLuint vs = CompileStage(GL_VERTEX_SHADER, vertex_source, errors);
    const GLuint fs = CompileStage(GL_FRAGMENT_SHADER, pixel_source, errors);
    if (!vs || !fs) {
        // glDeleteShader ignores 0, so the stage that did compile is freed without testing which
        // one failed.
        glDeleteShader(vs);
        glDeleteShader(fs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // An attached shader is only marked for deletion and lives until the program is deleted, so
    // the program's deletion is all the caller needs later.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok)
        return program;
    if (errors)
        *errors += "link: " + InfoLog(program, glGetProgramiv, glGetProgramInfoLog);
    glDeleteProgram(program);
    return 0;
}

}  // namespace gfx
