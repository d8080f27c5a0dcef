// The OpenGL device's textures and plain surfaces (stored resources, see
// device/stored_resources.h), its samplers, and the texture-stage part of a
// draw.

#include <epoxy/gl.h>

#include <algorithm>
#include <bit>
#include <vector>

#include "device/gfx/gl_device.h"
#include "device/gfx/pixel_format.h"
#include "platform/fill_free_allocator.h"

namespace gfx {
namespace {

// Carries stored resources from memory into OpenGL textures and sets up the textures, samplers and
// fixed-function inputs of a draw. Written levels are marked dirty; ApplyStages has UploadStore
// send them, creating the texture at its first use. In the other direction, drawn render-target
// levels are synced into memory before a copy touches them. Resources may be released on any
// thread, so StoreDestroyed and BufferDestroyed just queue names under forgotten_mutex_, and
// DeleteForgottenTextures deletes them at the start of ApplyStages.
GLenum AddressOf(std::uint32_t mode) {
    switch (mode) {
        case D3DTADDRESS_MIRROR:
        case D3DTADDRESS_MIRRORONCE:  // no core counterpart; mirrored repeat is closest
            return GL_MIRRORED_REPEAT;
        case D3DTADDRESS_CLAMP:
            return GL_CLAMP_TO_EDGE;
        case D3DTADDRESS_BORDER:
            return GL_CLAMP_TO_BORDER;
        // Wrap, and any value outside the enumeration, repeats.
        default:
            return GL_REPEAT;
    }
}

// Anisotropic counts as linear because OpenGL sets the degree of anisotropy apart from the filter,
// as ApplySampler does.
bool Linear(std::uint32_t filter) {
    return filter == D3DTEXF_LINEAR || filter == D3DTEXF_ANISOTROPIC ||
           filter == D3DTEXF_PYRAMIDALQUAD || filter == D3DTEXF_GAUSSIANQUAD;
}

// OpenGL joins Direct3D's minification and mip filters in one value: linear with a point mip
// filter gives GL_LINEAR_MIPMAP_NEAREST.
GLenum MinFilterOf(std::uint32_t min, std::uint32_t mip) {
    const bool linear = Linear(min);
    switch (mip) {
        // Without a mip filter just the largest level is sampled, even if the texture has more.
        case D3DTEXF_NONE:
            return linear ? GL_LINEAR : GL_NEAREST;
        case D3DTEXF_POINT:
            return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        default:
            return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
}

// How a store's pixels live in OpenGL: the float formats as one float
// channel (green, blue and alpha read as 1, as Direct3D reads them), the
// others as RGBA8 converted from their memory layout.
struct GlLayout {
    // The defaults take 0xAARRGGBB words, the form into which UploadStore converts the formats
    // that aren't direct.
    GLint internal = GL_RGBA8;
    GLenum format = GL_BGRA;
    GLenum type = GL_UNSIGNED_BYTE;
    bool direct = false;  // the stored bytes upload as they are
};

GlLayout GlLayoutOf(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_R16F:
            return {GL_R16F, GL_RED, GL_HALF_FLOAT, true};
        case D3DFMT_R32F:
            return {GL_R32F, GL_RED, GL_FLOAT, true};
        default:
            return {};
    }
}

// With a vertex buffer bound, OpenGL reads the pointer argument as a byte offset. The offset must
// not be negative, so callers test for a missing element first.
const void* At(int offset) {
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset));
}

}  // namespace

// --- Resources -------------------------------------------------------------

HRESULT GlDevice::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                Texture** out) {
    // No texture name is made here; UploadStore makes it when the store is first needed in OpenGL.
    return CreateStoredTexture(link_, adapter_.caps.MaxTextureWidth, width, height, levels, usage,
                               format, pool, out);
}

HRESULT GlDevice::CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                                    D3DFORMAT format, D3DPOOL pool, CubeTexture** out) {
    return CreateStoredCubeTexture(link_, adapter_.caps.MaxTextureWidth, edge, levels, usage,
                                   format, pool, out);
}

HRESULT GlDevice::CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height,
                                              D3DFORMAT format, D3DPOOL pool, Surface** out) {
    return CreateStoredSurface(link_, adapter_.caps.MaxTextureWidth, width, height, format, pool,
                               out);
}

// Copies in memory. Since UploadStore sends whole levels, updating a small rectangle of a drawn
// render target would otherwise bring back old pixels around it; hence the sync of the destination
// before the copy.
HRESULT GlDevice::UpdateSurface(Surface* source, const RECT* source_rect, Surface* destination,
                                const POINT* destination_point) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    StoredResource* from = nullptr;
    StoredResource* to = nullptr;
    if (const HRESULT hr = CheckStoredCopy(source, destination, this, &from, &to); FAILED(hr))
        return hr;
    // What was drawn into a render target must not be lost to the upload.
    if (const HRESULT synced = SyncBeforeStoredAccess(to); FAILED(synced))
        return synced;
    return StoredUpdateSurface(from, source_rect, to, destination_point);
}

HRESULT GlDevice::UpdateTexture(BaseTexture* source, BaseTexture* destination) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    StoredResource* from = nullptr;
    StoredResource* to = nullptr;
    if (const HRESULT hr = CheckStoredCopy(source, destination, this, &from, &to); FAILED(hr))
        return hr;
    // As in UpdateSurface, drawn pixels come into memory before the copy writes there.
    if (const HRESULT synced = SyncBeforeStoredAccess(to); FAILED(synced))
        return synced;
    return StoredUpdateTexture(from, to);
}

// The source takes one of two ways: a buffer is read from OpenGL into an image and written to the
// destination, while a texture level is synced into its own memory and copied from there.
HRESULT GlDevice::GetRenderTargetData(Surface* source, Surface* destination) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    BufferSurface* buffer = nullptr;
    StoredResource* from = nullptr;
    HRESULT hr = CheckRenderTargetData(source, destination, this, this, &buffer, &from);
    if (FAILED(hr))
        return hr;
    StoredResource* to = OwnStored(destination, this);
    if (buffer) {
        Image image;
        hr = ReadBuffer(buffer, &image);
        if (FAILED(hr))
            return hr;
        return StoredWriteArgb(to, image.width, image.height, image.pixels.data());
    }
    if (const HRESULT synced = SyncBeforeStoredAccess(from); FAILED(synced))
        return synced;
    return StoredCopySurface(from, to);
}

void GlDevice::StoreDestroyed(PixelStore* store) {
    // Any thread may let a resource go; the name is deleted on ours.
    if (store->backend_name) {
        // A lock of its own, so that releasing a resource on another thread doesn't wait for a
        // draw that holds the device's lock. A store without a name was never uploaded and has
        // nothing to delete.
        std::lock_guard<std::mutex> lock(forgotten_mutex_);
        forgotten_textures_.push_back(store->backend_name);
    }
}

void GlDevice::BufferDestroyed(std::uint32_t name) {
    std::lock_guard<std::mutex> lock(forgotten_mutex_);
    forgotten_buffers_.push_back(name);
}

// Needs the context current. The queues are swapped out under the lock and the names deleted after
// it, so releases on other threads are barely held up.
void GlDevice::DeleteForgottenTextures() {
    std::vector<std::uint32_t> names;
    std::vector<std::uint32_t> buffers;
    {
        std::lock_guard<std::mutex> lock(forgotten_mutex_);
        names.swap(forgotten_textures_);
        buffers.swap(forgotten_buffers_);
    }
    if (!buffers.empty())
        glDeleteRenderbuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
    for (const std::uint32_t name : buffers)
        buffer_names_.erase(name);
    if (!names.empty())
        glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
    // OpenGL may hand out a deleted number again, so it must leave the set before UploadStore can
    // insert it for a new texture.
    for (const std::uint32_t name : names)
        texture_names_.erase(name);
}

// --- Drawing ---------------------------------------------------------------

void GlDevice::UploadStore(PixelStore* store) {
    const bool cube = store->type() == D3DRTYPE_CUBETEXTURE;
    const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    // Held for the whole upload, so the store's levels and their flags stay consistent while they
    // are read and cleared.
    std::lock_guard<std::mutex> lock(store->mutex());
    if (store->backend_name == 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        store->backend_name = name;
        texture_names_.insert(name);
        glBindTexture(target, name);
        glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        // OpenGL expects a full mip chain by default and treats a texture with fewer levels as
        // incomplete under a mip filter. A store with one level gets 0 here.
        glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(store->levels() - 1));
        const GlLayout layout = GlLayoutOf(store->format());
        if (layout.direct) {
            // Without the swizzle a one-channel texture would give 0 for green and blue.
            glTexParameteri(target, GL_TEXTURE_SWIZZLE_G, GL_ONE);
            glTexParameteri(target, GL_TEXTURE_SWIZZLE_B, GL_ONE);
            glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        }
        for (std::uint32_t face = 0; face < store->faces(); ++face) {
            for (std::uint32_t level = 0; level < store->levels(); ++level) {
                const PixelLevel* p = store->Level(face, level);
                // Null data reserves the storage of each face and level without filling it; the
                // loop at the end sends the pixels.
                glTexImage2D(cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D,
                             static_cast<GLint>(level), layout.internal,
                             static_cast<GLsizei>(p->width), static_cast<GLsizei>(p->height), 0,
                             layout.format, layout.type, nullptr);
            }
        }
        // The new storage has undefined contents, so each level must go up, even one whose flag an
        // earlier upload had cleared.
        for (std::uint32_t face = 0; face < store->faces(); ++face) {
            for (std::uint32_t level = 0; level < store->levels(); ++level)
                store->Level(face, level)->dirty = true;
        }
    }
    // Changes the binding of the active texture unit, so a caller has to choose the unit first and
    // set its final bindings afterwards.
    glBindTexture(target, store->backend_name);
    // Levels of other formats are converted whole into upload_argb_.
    auto& argb = upload_argb_;
    const GlLayout layout = GlLayoutOf(store->format());
    // Direct rows may have any byte length: 3 pixels of R16F are 6 bytes. The other uploads have 4
    // bytes a pixel and always fit alignment 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, layout.direct ? 1 : 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    for (std::uint32_t face = 0; face < store->faces(); ++face) {
        for (std::uint32_t level = 0; level < store->levels(); ++level) {
            PixelLevel* p = store->Level(face, level);
            // A level being written is uploaded once it is unlocked.
            if (!p->dirty || p->locked)
                continue;
            if (layout.direct) {
                // Float rows are tight (PitchOf), so they upload as stored.
                glTexSubImage2D(cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D,
                                static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(p->width),
                                static_cast<GLsizei>(p->height), layout.format, layout.type,
                                p->bytes.data());
                // Cleared under the store's lock, so a write made after this upload sets it again
                // and isn't missed.
                p->dirty = false;
                continue;
            }
            // A8R8G8B8 levels hold the BGRA bytes of the upload as they are
            // (little-endian 0xAARRGGBB words); the others are converted.
            const void* bgra = p->bytes.data();
            // The row length of 0 set above means tight rows, so even A8R8G8B8 goes through the
            // conversion if its pitch has padding: a width of 100 needs a pitch of exactly 400 to
            // skip it.
            if (store->format() != D3DFMT_A8R8G8B8 || p->pitch != p->width * 4) {
                // The buffer is shared by all levels and overwritten by the next one, which works
                // because glTexSubImage2D has read the pixels when it returns. The width is
                // widened first, so the product is computed in std::size_t.
                argb.resize(std::size_t{p->width} * p->height);
                ReadPixels(store->format(), p->bytes.data(), p->pitch, p->width, p->height,
                           argb.data());
                bgra = argb.data();  // 0xAARRGGBB words: BGRA bytes on this machine
            }
            glTexSubImage2D(cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D,
                            static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(p->width),
                            static_cast<GLsizei>(p->height), GL_BGRA, GL_UNSIGNED_BYTE, bgra);
            p->dirty = false;
        }
    }
}

void GlDevice::ApplySampler(std::uint32_t sampler) {
    const DeviceState& s = state_;
    // A sampler object holds these settings apart from the texture, so one texture can be used on
    // two samplers with different filters.
    const GLuint object = samplers_[sampler];
    const std::uint32_t min = s.sampler_state(sampler, D3DSAMP_MINFILTER);
    const std::uint32_t mag = s.sampler_state(sampler, D3DSAMP_MAGFILTER);
    glSamplerParameteri(
        object, GL_TEXTURE_MIN_FILTER,
        static_cast<GLint>(MinFilterOf(min, s.sampler_state(sampler, D3DSAMP_MIPFILTER))));
    // Magnification reads one level, so the mip filter plays no part in it.
    glSamplerParameteri(object, GL_TEXTURE_MAG_FILTER, Linear(mag) ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(object, GL_TEXTURE_WRAP_S,
                        static_cast<GLint>(AddressOf(s.sampler_state(sampler, D3DSAMP_ADDRESSU))));
    glSamplerParameteri(object, GL_TEXTURE_WRAP_T,
                        static_cast<GLint>(AddressOf(s.sampler_state(sampler, D3DSAMP_ADDRESSV))));
    glSamplerParameteri(object, GL_TEXTURE_WRAP_R,
                        static_cast<GLint>(AddressOf(s.sampler_state(sampler, D3DSAMP_ADDRESSW))));
    GLfloat border[4];
    ColorOf(s.sampler_state(sampler, D3DSAMP_BORDERCOLOR), border);
    glSamplerParameterfv(object, GL_TEXTURE_BORDER_COLOR, border);
    // D3DSAMP_MAXMIPLEVEL names the largest level used, 0 being the largest.
    glSamplerParameterf(object, GL_TEXTURE_MIN_LOD,
                        static_cast<GLfloat>(s.sampler_state(sampler, D3DSAMP_MAXMIPLEVEL)));
    // The state word holds the bits of a float, not a number to convert: 0xBF800000 is a bias of
    // -1.0.
    glSamplerParameterf(object, GL_TEXTURE_LOD_BIAS,
                        std::bit_cast<float>(s.sampler_state(sampler, D3DSAMP_MIPMAPLODBIAS)));
    if (anisotropy_) {
        const bool anisotropic = min == D3DTEXF_ANISOTROPIC || mag == D3DTEXF_ANISOTROPIC;
        // A state of 0 gives 1, and 16 on an adapter that allows 8 gives 8. The inner max keeps
        // the upper bound from falling below the lower one, which std::clamp forbids.
        const std::uint32_t most =
            std::clamp<std::uint32_t>(s.sampler_state(sampler, D3DSAMP_MAXANISOTROPY), 1,
                                      std::max<std::uint32_t>(adapter_.caps.MaxAnisotropy, 1));
        // Set to 1 for other filters as well, because the sampler object keeps the value of an
        // earlier draw.
        glSamplerParameterf(object, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            anisotropic ? static_cast<GLfloat>(most) : 1.0f);
    }
}

// Expects the context to be current and the draw's vertices bound, since the attribute pointers
// below refer to the bound buffer.
void GlDevice::ApplyStages(const FvfLayout& layout, std::uint32_t stride) {
    DeleteForgottenTextures();
    const DeviceState& s = state_;

    // Textures: sampler n on unit n; the stages' cube maps also on 16 + n.
    for (std::uint32_t n = 0; n < kPixelSamplerCount; ++n) {
        StoredResource* stored = nullptr;
        if (BaseTexture* t = s.texture(n))
            stored = OwnStored(t, this);
        PixelStore* store = stored ? stored->Store() : nullptr;
        const bool cube = store && store->type() == D3DRTYPE_CUBETEXTURE;
        // Comes before UploadStore, which binds the texture on the active unit.
        glActiveTexture(GL_TEXTURE0 + n);
        if (store)
            UploadStore(store);
        // Each unit gets both targets set, one of them to 0, so that no texture of an earlier draw
        // stays bound when the kind changes or the sampler is empty.
        glBindTexture(GL_TEXTURE_2D, store && !cube ? store->backend_name : 0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, cube ? store->backend_name : 0);
        glBindSampler(n, samplers_[n]);
        // The settings are sent only for a sampler with a texture; the others have nothing to
        // sample.
        if (store)
            ApplySampler(n);
        if (n < kTextureStageCount) {
            // Records what kind of texture each stage has, empty stages included, so no kind from
            // an earlier draw remains.
            stage_textures_[n] =
                store ? (cube ? StageTexture::kCube : StageTexture::k2D) : StageTexture::kNone;
            // OpenGL rejects a draw in which a 2D and a cube sampler use the same unit. The
            // fixed-function program therefore reads cubes from a second range: a cube on stage 3
            // is bound on units 3 and 19.
            glActiveTexture(GL_TEXTURE0 + kCubeUnit0 + n);
            glBindTexture(GL_TEXTURE_CUBE_MAP, cube ? store->backend_name : 0);
            // The same sampler object serves both units, so ApplySampler has to fill it just once.
            glBindSampler(kCubeUnit0 + n, samplers_[n]);
        }
    }
    // Leaves unit 0 active, so later binds that choose no unit don't land on the last stage's cube
    // unit.
    glActiveTexture(GL_TEXTURE0);

    // The fixed-function program's inputs: every coordinate set of the
    // format (the stages pick theirs), the normal and specular.
    const auto gl_stride = static_cast<GLsizei>(stride);
    for (std::uint32_t set = 0; set < kTextureStageCount; ++set) {
        const GLuint attribute = kAttribTexCoordSet0 + set;
        if (set < layout.tex_count) {
            glEnableVertexAttribArray(attribute);
            // OpenGL fills missing components from (0, 0, 0, 1), so a set of two floats reaches
            // the shader as (u, v, 0, 1).
            glVertexAttribPointer(attribute, static_cast<GLint>(layout.tex_floats[set]), GL_FLOAT,
                                  GL_FALSE, gl_stride, At(layout.tex[set]));
        } else {
            // An array left on from a richer vertex format would read at offsets that this one
            // doesn't have.
            glDisableVertexAttribArray(attribute);
        }
    }
    if (layout.normal >= 0) {
        glEnableVertexAttribArray(kAttribFixedNormal);
        glVertexAttribPointer(kAttribFixedNormal, 3, GL_FLOAT, GL_FALSE, gl_stride,
                              At(layout.normal));
    } else {
        glDisableVertexAttribArray(kAttribFixedNormal);
    }
    if (layout.specular >= 0) {
        glEnableVertexAttribArray(kAttribFixedSpecular);
        // GL_BGRA puts the D3DCOLOR's bytes in RGBA order and requires the normalised form, in
        // which 255 becomes 1.0.
        glVertexAttribPointer(kAttribFixedSpecular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, gl_stride,
                              At(layout.specular));
    } else {
        glDisableVertexAttribArray(kAttribFixedSpecular);
    }
}

}  // namespace gfx
