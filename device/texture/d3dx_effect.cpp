/*
 * Implements an effect as a table of parameter values plus techniques, whose passes each own a
 * program and a list of render states. Setters only write into the table and mark entries as
 * changed; BeginPass makes a pass's program current and uploads the whole table, while
 * CommitChanges uploads just the marked entries. Begin can record the device state that the
 * technique is about to overwrite, and End writes it back, so the calls must nest: Begin, then
 * BeginPass and EndPass for each pass, then End. The creation function at the bottom fills the
 * table, builds the programs and hands both to the Effect.
 */
#include "device/texture/d3dx_effect.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "device/gfx/gfx_program.h"
#include "device/texture/shader_effects.h"

namespace gfx {

// Device, texture and program pointers in here are counted references that the destructor gives
// back, so code that replaces or drops one must release it first.
struct Effect::Data {
    struct Parameter {
        std::string name;
        EffectValueType type = EffectValueType::kFloat;
        // Float bits for kFloat, int32 values for kInt and kBool.
        std::vector<std::uint32_t> values;
        // Null until SetTexture stores one. Send passes it to the device as it is, null included.
        BaseTexture* texture = nullptr;  // one reference
        // Set once at creation and from then on non-negative for a kTexture entry, which is why
        // Begin and Send can cast it to unsigned.
        std::int32_t sampler = -1;       // texture parameters
        // Set by each successful setter and cleared only by a successful Send, so a failed upload
        // stays marked for the next CommitChanges.
        bool dirty = true;
    };
    struct Pass {
        std::string name;
        Program* program = nullptr;  // one reference
        std::vector<ShaderEffectState> states;
    };
    struct Technique {
        std::string name;
        std::vector<Pass> passes;
    };
    struct SavedState {
        D3DRENDERSTATETYPE state;
        std::uint32_t value;
    };
    // A null texture is a real saved value: it records that nothing was bound to the sampler, and
    // End binds null again.
    struct SavedTexture {
        std::uint32_t sampler;
        BaseTexture* texture;  // one reference; may be null
    };

    Device* device = nullptr;  // one reference
    // Never resized after creation: handles point at the names.
    std::vector<Parameter> parameters;
    std::vector<Technique> techniques;
    // A valid index at all times: creation refuses an empty technique list and SetTechnique writes
    // here only after a successful lookup. The methods that use it therefore do no range check.
    std::size_t current = 0;
    bool begun = false;
    bool in_pass = false;
    // Meaningful only while in_pass is true; Send uses it to find the program.
    std::uint32_t pass = 0;
    // Decided by Begin from its flags and kept until End, which takes no flags of its own.
    bool saving = false;
    std::vector<SavedState> saved_states;
    std::vector<SavedTexture> saved_textures;
    // Tells a device that had no program (true, with a null pointer) from a failed read (false).
    // End sets the null program again in the first case and leaves the program alone in the
    // second.
    bool saved_program_ok = false;
    Program* saved_program = nullptr;  // one reference; may be null

    // Also runs when creation stops at a failing pass, and then releases the programs built so
    // far. The device goes last, after the textures and programs.
    ~Data() {
        for (Parameter& p : parameters) {
            if (p.texture)
                p.texture->Release();
        }
        for (Technique& t : techniques) {
            for (Pass& p : t.passes) {
                if (p.program)
                    p.program->Release();
            }
        }
        DropSaved();
        if (device)
            device->Release();
    }

    // Gives back the saved references without touching the device. Begin calls it before
    // recording, End after restoring, and the destructor in case End never ran; a second call
    // finds everything empty and does nothing.
    void DropSaved() {
        for (SavedTexture& t : saved_textures) {
            if (t.texture)
                t.texture->Release();
        }
        saved_textures.clear();
        saved_states.clear();
        if (saved_program)
            saved_program->Release();
        saved_program = nullptr;
        saved_program_ok = false;
    }

    // Searches twice. The first round compares addresses, so a handle from GetParameterByName
    // finds exactly its own entry; the second compares text, so a plain name works too and finds
    // the first entry that bears it.
    Parameter* Find(D3DXHANDLE handle) {
        if (!handle)
            return nullptr;
        for (Parameter& p : parameters) {
            if (p.name.c_str() == handle)
                return &p;
        }
        for (Parameter& p : parameters) {
            if (p.name == handle)
                return &p;
        }
        return nullptr;
    }

    // Same lookup as Find, with both rounds in one loop. `index` may be null and is written only
    // on success.
    const Technique* FindTechnique(D3DXHANDLE handle, std::size_t* index) const {
        if (!handle)
            return nullptr;
        // Round 0 compares addresses and round 1 compares text, so an exact handle wins over an
        // earlier technique of the same name.
        for (int by_name = 0; by_name < 2; ++by_name) {
            for (std::size_t i = 0; i < techniques.size(); ++i) {
                const std::string& name = techniques[i].name;
                if (by_name ? name == handle : name.c_str() == handle) {
                    if (index)
                        *index = i;
                    return &techniques[i];
                }
            }
        }
        return nullptr;
    }

    // Sends one parameter to the current pass's program.
    HRESULT Send(Parameter& p) {
        // Needs an open pass: BeginPass has range-checked `pass`, and `current` cannot change
        // before End.
        Program* program = techniques[current].passes[pass].program;
        HRESULT hr = D3D_OK;
        switch (p.type) {
            case EffectValueType::kFloat: {
                // The stored bits are reinterpreted, not converted: 0x3F800000 goes out as 1.0f.
                std::vector<float> f(p.values.size());
                std::transform(p.values.begin(), p.values.end(), f.begin(),
                               [](std::uint32_t bits) { return std::bit_cast<float>(bits); });
                hr = program->SetFloats(p.name.c_str(), f.data(),
                                        static_cast<std::uint32_t>(f.size()));
                break;
            }
            case EffectValueType::kInt:
            case EffectValueType::kBool: {
                // Building the vector converts each stored word back to a signed value, so
                // 0xFFFFFFFF goes out as -1.
                std::vector<std::int32_t> n(p.values.begin(), p.values.end());
                hr = program->SetInts(p.name.c_str(), n.data(),
                                      static_cast<std::uint32_t>(n.size()));
                break;
            }
            case EffectValueType::kTexture: {
                const std::int32_t unit = p.sampler;
                // The uniform receives the sampler number and the device binds the texture to that
                // same number; the shader needs both to reach the texture.
                hr = program->SetInts(p.name.c_str(), &unit, 1);
                if (SUCCEEDED(hr))
                    hr = device->SetTexture(static_cast<std::uint32_t>(unit), p.texture);
                break;
            }
        }
        if (SUCCEEDED(hr))
            p.dirty = false;
        return hr;
    }

    // Sends every parameter, or the changed ones only.
    HRESULT SendAll(bool changed_only) {
        // Stops at the first failure, which leaves the parameters after it unsent.
        for (Parameter& p : parameters) {
            if (changed_only && !p.dirty)
                continue;
            const HRESULT hr = Send(p);
            if (FAILED(hr))
                return hr;
        }
        return D3D_OK;
    }

    // Stores numbers into a numeric parameter, converting to its type.
    template <class T>
    HRESULT Store(D3DXHANDLE handle, const T* values, std::uint32_t count) {
        // Fewer values than the parameter holds change only the front: SetFloat on a parameter of
        // four values writes values[0] and keeps the other three.
        Parameter* p = Find(handle);
        if (!p || p->type == EffectValueType::kTexture || (!values && count))
            return D3DERR_INVALIDCALL;
        const std::uint32_t n = std::min<std::uint32_t>(count, p->values.size());
        for (std::uint32_t i = 0; i < n; ++i) {
            if (p->type == EffectValueType::kFloat) {
                p->values[i] = std::bit_cast<std::uint32_t>(static_cast<float>(values[i]));
            } else if (p->type == EffectValueType::kBool) {
                // Tested before any conversion, so 0.5f counts as true; an integer cast would have
                // made it 0.
                p->values[i] = values[i] != T{} ? 1u : 0u;
            } else {
                // Going through int32 truncates toward zero and keeps the sign: 2.7f is stored as
                // 2 and -1.5f as 0xFFFFFFFF.
                p->values[i] = static_cast<std::uint32_t>(static_cast<std::int32_t>(values[i]));
            }
        }
        p->dirty = true;
        return D3D_OK;
    }
};

Effect::Effect(std::unique_ptr<Data> data) : data_(std::move(data)) {}

// Defaulted here and not in the header because unique_ptr can delete Data only where its full
// definition is visible.
Effect::~Effect() = default;

// The handle is the stored string's own buffer, so it stays valid for as long as the effect lives.
// A short name may sit inside the string object itself, so moving the parameters would break
// handles already given out.
D3DXHANDLE Effect::GetParameterByName(D3DXHANDLE parent, const char* name) const {
    if (parent || !name)
        return nullptr;
    for (const Data::Parameter& p : data_->parameters) {
        if (p.name == name)
            return p.name.c_str();
    }
    return nullptr;
}

D3DXHANDLE Effect::GetTechniqueByName(const char* name) const {
    const Data::Technique* t = data_->FindTechnique(name, nullptr);
    return t ? t->name.c_str() : nullptr;
}

D3DXHANDLE Effect::GetTechnique(std::uint32_t index) const {
    return index < data_->techniques.size() ? data_->techniques[index].name.c_str() : nullptr;
}

D3DXHANDLE Effect::GetCurrentTechnique() const {
    return data_->techniques[data_->current].name.c_str();
}

// Refused while begun, because BeginPass and Send read `current` on each call and a change would
// mix two techniques.
HRESULT Effect::SetTechnique(D3DXHANDLE technique) {
    std::size_t index = 0;
    if (data_->begun || !data_->FindTechnique(technique, &index))
        return D3DERR_INVALIDCALL;
    data_->current = index;
    return D3D_OK;
}

// Only records; the device is not changed until BeginPass.
HRESULT Effect::Begin(std::uint32_t* passes, std::uint32_t flags) {
    Data& d = *data_;
    if (d.begun)
        return D3DERR_INVALIDCALL;
    const Data::Technique& t = d.techniques[d.current];
    d.DropSaved();
    d.saving = (flags & D3DXFX_DONOTSAVESTATE) == 0;
    if (d.saving) {
        // What a state read cannot give is not put back.
        for (const Data::Pass& pass : t.passes) {
            for (const ShaderEffectState& s : pass.states) {
                // A state set by several passes is recorded once. No pass has run yet, so the
                // value read is the caller's own.
                const bool known = std::any_of(
                    d.saved_states.begin(), d.saved_states.end(),
                    [&](const Data::SavedState& saved) { return saved.state == s.state; });
                std::uint32_t value = 0;
                if (!known && SUCCEEDED(d.device->GetRenderState(s.state, &value)))
                    d.saved_states.push_back({s.state, value});
            }
        }
        for (const Data::Parameter& p : d.parameters) {
            if (p.type != EffectValueType::kTexture)
                continue;
            BaseTexture* texture = nullptr;
            // The reference that comes with the texture moves into the saved list, and DropSaved
            // releases it.
            if (SUCCEEDED(d.device->GetTexture(static_cast<std::uint32_t>(p.sampler), &texture)))
                d.saved_textures.push_back({static_cast<std::uint32_t>(p.sampler), texture});
        }
        d.saved_program_ok = SUCCEEDED(d.device->GetProgram(&d.saved_program));
    }
    if (passes)
        *passes = static_cast<std::uint32_t>(t.passes.size());
    d.begun = true;
    return D3D_OK;
}

// If the program or a render state fails, no pass is open afterwards. If an upload fails, the pass
// is already open, so EndPass or End is still needed before another BeginPass.
HRESULT Effect::BeginPass(std::uint32_t pass) {
    Data& d = *data_;
    const Data::Technique& t = d.techniques[d.current];
    if (!d.begun || d.in_pass || pass >= t.passes.size())
        return D3DERR_INVALIDCALL;
    const Data::Pass& p = t.passes[pass];
    HRESULT hr = d.device->SetProgram(p.program);
    for (std::size_t i = 0; SUCCEEDED(hr) && i < p.states.size(); ++i)
        hr = d.device->SetRenderState(p.states[i].state, p.states[i].value);
    if (FAILED(hr))
        return hr;
    // Both fields must be set before SendAll, since Send looks up the program through `pass`.
    d.pass = pass;
    d.in_pass = true;
    // Sends everything, not just marked entries: uniforms are set on a program, and a value that
    // was sent to pass 0 and is now unmarked has not reached the program of pass 1.
    return d.SendAll(false);
}

// Outside a pass the marks stay set and nothing is lost, as the next BeginPass sends all values
// anyway.
HRESULT Effect::CommitChanges() {
    return data_->in_pass ? data_->SendAll(true) : D3D_OK;
}

// Leaves the pass's program, states and textures on the device; the next BeginPass or End replaces
// them.
HRESULT Effect::EndPass() {
    if (!data_->in_pass)
        return D3DERR_INVALIDCALL;
    data_->in_pass = false;
    return D3D_OK;
}

HRESULT Effect::End() {
    Data& d = *data_;
    if (!d.begun)
        return D3DERR_INVALIDCALL;
    // Cleared before the restore, so the effect can begin again even if restoring fails.
    d.in_pass = false;
    d.begun = false;
    HRESULT first = D3D_OK;
    // Remembers the first failure but lets the remaining restores run, so one bad state does not
    // keep the others from being put back.
    auto keep = [&first](HRESULT hr) {
        if (SUCCEEDED(first) && FAILED(hr))
            first = hr;
    };
    if (d.saving) {
        for (const Data::SavedState& s : d.saved_states)
            keep(d.device->SetRenderState(s.state, s.value));
        for (const Data::SavedTexture& t : d.saved_textures)
            keep(d.device->SetTexture(t.sampler, t.texture));
        if (d.saved_program_ok)
            keep(d.device->SetProgram(d.saved_program));
    }
    // Comes after the restore because these lists hold the references to the saved textures and
    // program until then.
    d.DropSaved();
    return first;
}

HRESULT Effect::SetFloat(D3DXHANDLE parameter, float value) {
    return data_->Store(parameter, &value, 1);
}

HRESULT Effect::SetFloatArray(D3DXHANDLE parameter, const float* values, std::uint32_t count) {
    return data_->Store(parameter, values, count);
}

HRESULT Effect::SetInt(D3DXHANDLE parameter, std::int32_t value) {
    return data_->Store(parameter, &value, 1);
}

HRESULT Effect::SetBool(D3DXHANDLE parameter, std::int32_t value) {
    return data_->Store(parameter, &value, 1);
}

HRESULT Effect::SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) {
    if (!vector)
        return D3DERR_INVALIDCALL;
    // Spells out the order x, y, z, w for Store; a parameter of three values drops w.
    const float v[4] = {vector->x, vector->y, vector->z, vector->w};
    return data_->Store(parameter, v, 4);
}

HRESULT Effect::SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) {
    if (!matrix)
        return D3DERR_INVALIDCALL;
    float m[16];
    std::memcpy(m, matrix, sizeof(m));
    return data_->Store(parameter, m, 16);
}

HRESULT Effect::SetTexture(D3DXHANDLE parameter, BaseTexture* texture) {
    Data::Parameter* p = data_->Find(parameter);
    if (!p || p->type != EffectValueType::kTexture)
        return D3DERR_INVALIDCALL;
    // Taken before the old reference is released: if the same texture is set again and the effect
    // holds its last reference, the other order would destroy it.
    if (texture)
        texture->AddRef();
    if (p->texture)
        p->texture->Release();
    p->texture = texture;
    p->dirty = true;
    return D3D_OK;
}

// Differs from Store in two ways: the bytes are taken in the parameter's own type without
// conversion, and too many are refused instead of cut off.
HRESULT Effect::SetValue(D3DXHANDLE parameter, const void* data, std::uint32_t bytes) {
    Data::Parameter* p = data_->Find(parameter);
    if (!p || (!data && bytes))
        return D3DERR_INVALIDCALL;
    if (p->type == EffectValueType::kTexture) {
        if (bytes != sizeof(BaseTexture*))
            return D3DERR_INVALIDCALL;
        BaseTexture* texture = nullptr;
        std::memcpy(&texture, data, sizeof(texture));
        // SetTexture takes the effect's own reference; the caller keeps theirs.
        return SetTexture(parameter, texture);
    }
    // For a parameter of four values, 8 and 16 bytes pass, while 6 (not whole numbers) and 20 (too
    // many) are refused.
    if (bytes % 4 != 0 || bytes / 4 > p->values.size())
        return D3DERR_INVALIDCALL;
    std::memcpy(p->values.data(), data, bytes);
    // Brings raw values to 0 or 1, the form that Store also keeps for kBool.
    if (p->type == EffectValueType::kBool) {
        for (std::uint32_t i = 0; i < bytes / 4; ++i)
            p->values[i] = p->values[i] != 0 ? 1u : 0u;
    }
    p->dirty = true;
    return D3D_OK;
}

// Integers are read back as signed, so 0xFFFFFFFF gives -1.0f. Entries of `values` past the
// parameter's size are left as they were.
HRESULT Effect::GetFloatArray(D3DXHANDLE parameter, float* values, std::uint32_t count) const {
    Data::Parameter* p = data_->Find(parameter);
    if (!p || p->type == EffectValueType::kTexture || (!values && count))
        return D3DERR_INVALIDCALL;
    const std::uint32_t n = std::min<std::uint32_t>(count, p->values.size());
    for (std::uint32_t i = 0; i < n; ++i) {
        values[i] = p->type == EffectValueType::kFloat
                        ? std::bit_cast<float>(p->values[i])
                        : static_cast<float>(static_cast<std::int32_t>(p->values[i]));
    }
    return D3D_OK;
}

HRESULT Effect::OnLostDevice() {
    return D3D_OK;
}

HRESULT Effect::OnResetDevice() {
    return D3D_OK;
}

HRESULT Effect::GetDevice(Device** out) const {
    if (!out)
        return D3DERR_INVALIDCALL;
    data_->device->AddRef();
    *out = data_->device;
    return D3D_OK;
}

}  // namespace gfx

// `data` owns the device reference and each finished program from the start, so an early return
// cleans up through its destructor. The unnamed flags argument has no effect.
HRESULT D3DXCreateEffectFromShader(gfx::Device* device, const gfx::ShaderEffect& shader,
                                   std::uint32_t, gfx::Effect** out, std::string* errors) {
    using gfx::Effect;
    using gfx::EffectValueType;
    if (errors)
        errors->clear();
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!device)
        return D3DERR_INVALIDCALL;
    if (shader.techniques.empty()) {
        if (errors)
            *errors = "the shader effect has no technique";
        return E_NOTIMPL;
    }
    auto data = std::make_unique<Effect::Data>();
    device->AddRef();
    data->device = device;
    std::int32_t next_sampler = 0;
    data->parameters.reserve(shader.parameters.size());
    for (const gfx::ShaderEffectParameter& source : shader.parameters) {
        Effect::Data::Parameter p;
        p.name = source.name;
        p.type = source.type;
        if (p.type == EffectValueType::kTexture) {
            // Counts texture parameters only: for texture, float, texture the samplers are 0 and
            // 1.
            p.sampler = next_sampler++;
        } else {
            // A declared size of 0 still gets one slot. Zero bits read as 0.0f, 0 or false, so
            // values without an initial one start at zero.
            p.values.assign(std::max<std::uint32_t>(source.size, 1), 0);
            for (std::size_t i = 0; i < source.initial.size() && i < p.values.size(); ++i) {
                const float v = source.initial[i];
                p.values[i] = p.type == EffectValueType::kFloat
                                  ? std::bit_cast<std::uint32_t>(v)
                                  : static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
            }
        }
        data->parameters.push_back(std::move(p));
    }
    for (const gfx::ShaderEffectTechnique& source : shader.techniques) {
        Effect::Data::Technique t;
        t.name = source.name;
        for (const gfx::ShaderEffectPass& pass : source.passes) {
            Effect::Data::Pass p;
            p.name = pass.name;
            p.states = pass.render_states;
            std::string text;
            const HRESULT hr = device->CreateProgram(pass.vertex_program.c_str(),
                                                     pass.pixel_program.c_str(), &p.program, &text);
            if (FAILED(hr)) {
                if (errors)
                    *errors = "technique " + source.name + ", pass " + pass.name + ": " + text;
                // Hands over the passes already built, because only Data's destructor releases
                // programs; a Technique dropped here would leave them referenced.
                data->techniques.push_back(std::move(t));
                return hr;
            }
            t.passes.push_back(std::move(p));
        }
        data->techniques.push_back(std::move(t));
    }
    *out = new Effect(std::move(data));
    return D3D_OK;
}
