// Animation sets: key storage, interpolation, periodic positions, callback
// keys, and the compressed form.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "device/gfx/d3d_constants.h"
#include "device/model/d3dx_animation.h"
#include "device/texture/d3dx_texture.h"  // D3DXERR_INVALIDDATA

namespace {

// Compressed data: "XCAS", version 1, the animation count, then per
// animation its name (length, bytes) and its scale, rotation and translation
// keys (count, then 16, 20 and 16 bytes per key).
constexpr char kMagic[4] = {'X', 'C', 'A', 'S'};
constexpr std::uint32_t kVersion = 1;

// Reads the last element, so the keys must already be sorted by time; an empty list counts as
// ending at 0.
template <class Key>
float LastTime(const std::vector<Key>& keys) {
    return keys.empty() ? 0.0f : keys.back().Time;
}

// The index of the last key at or before `t` (0 when `t` precedes them all).
template <class Key>
std::size_t KeyBefore(const std::vector<Key>& keys, double t) {
    // upper_bound finds the first key later than t, and the one before it is the answer. With
    // times 0, 10, 10, 20 and t = 10 it stops at index 3, so the result is 2: of keys with equal
    // times the last one wins. The list must be sorted and not empty.
    const auto it = std::upper_bound(keys.begin(), keys.end(), t,
                                     [](double v, const Key& k) { return v < k.Time; });
    return it == keys.begin() ? 0 : static_cast<std::size_t>(it - keys.begin()) - 1;
}

// `none` is the value for a track without keys, which differs between scales and translations.
D3DXVECTOR3 Lerp(const std::vector<D3DXKEY_VECTOR3>& keys, double t, D3DXVECTOR3 none) {
    if (keys.empty())
        return none;
    const std::size_t i = KeyBefore(keys, t);
    // Outside the keyed range the nearest end value holds. With keys at 10 and 20, t = 5 gives
    // index 0 and the first value, t = 25 gives index 1 and the last value, and t = 15 goes on to
    // blend with s = 0.5.
    if (t <= keys[i].Time || i + 1 >= keys.size())
        return keys[i].Value;
    const double span = keys[i + 1].Time - keys[i].Time;
    const auto s = static_cast<float>(span > 0.0 ? (t - keys[i].Time) / span : 0.0);
    D3DXVECTOR3 out;
    D3DXVec3Lerp(&out, &keys[i].Value, &keys[i + 1].Value, s);
    return out;
}

// Picks its keys just as Lerp does, but blends along the arc between two rotations; a track
// without keys gives the identity quaternion.
D3DXQUATERNION Slerp(const std::vector<D3DXKEY_QUATERNION>& keys, double t) {
    if (keys.empty())
        return {0.0f, 0.0f, 0.0f, 1.0f};
    const std::size_t i = KeyBefore(keys, t);
    if (t <= keys[i].Time || i + 1 >= keys.size())
        return keys[i].Value;
    const double span = keys[i + 1].Time - keys[i].Time;
    const auto s = static_cast<float>(span > 0.0 ? (t - keys[i].Time) / span : 0.0);
    D3DXQUATERNION out;
    D3DXQuaternionSlerp(&out, &keys[i].Value, &keys[i + 1].Value, s);
    return out;
}

// The sort is stable, so keys with the same time stay in the order they were given, which decides
// the one KeyBefore picks.
template <class Key>
void SortKeys(std::vector<Key>* keys) {
    std::stable_sort(keys->begin(), keys->end(),
                     [](const Key& a, const Key& b) { return a.Time < b.Time; });
}

void Put(std::vector<std::uint8_t>* out, const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out->insert(out->end(), b, b + n);
}

// A bounds-checked cursor over bytes it does not own; the memory must outlive it. at_ never passes
// n_, which keeps the subtraction in left() from wrapping.
class Reader {
public:
    Reader(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
    bool Read(void* out, std::size_t bytes) {
        // Comparing with the bytes left, instead of adding to at_, cannot overflow for a huge
        // request. A failed read moves nothing and leaves `out` untouched.
        if (n_ - at_ < bytes)
            return false;
        std::memcpy(out, p_ + at_, bytes);
        at_ += bytes;
        return true;
    }
    std::size_t left() const { return n_ - at_; }

private:
    const std::uint8_t* p_;
    std::size_t n_;
    std::size_t at_ = 0;
};

template <class Key>
bool ReadKeys(Reader& r, std::vector<Key>* keys) {
    std::uint32_t n;
    // The product is formed in 64 bits, so a count near 2^32 cannot wrap, and it is checked before
    // resize so that a false count cannot ask for more memory than the data could fill.
    if (!r.Read(&n, 4) || std::uint64_t{n} * sizeof(Key) > r.left())
        return false;
    keys->resize(n);
    for (Key& k : *keys) {
        // Key times must be finite because a NaN would break the ordering that SortKeys and
        // KeyBefore depend on.
        if (!r.Read(&k, sizeof(Key)) || !std::isfinite(k.Time))
            return false;
    }
    return true;
}

}  // namespace

// Compress and ReadKeys copy whole key structures as raw bytes, so their sizes are part of the
// stored layout; padding or a new member would change the format.
static_assert(sizeof(D3DXKEY_VECTOR3) == 16 && sizeof(D3DXKEY_QUATERNION) == 20);

HRESULT D3DXBuffer::Create(std::uint32_t size, D3DXBuffer** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    auto* b = new D3DXBuffer();
    b->bytes_.resize(size);
    *out = b;
    return D3D_OK;
}

std::uint32_t D3DXBuffer::Release() {
    // The count is kept in a local because the members are gone after delete.
    const std::uint32_t left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

D3DXAnimationSet::D3DXAnimationSet(const char* name, double ticks_per_second,
                                   D3DXPLAYBACK_TYPE playback, std::uint32_t callback_count,
                                   const D3DXKEY_CALLBACK* callbacks)
    : name_(name ? name : ""), ticks_per_second_(ticks_per_second), playback_(playback) {
    // A null array leaves the list empty whatever the count says. The keys are copied, so the
    // caller may free its array.
    if (callbacks)
        callbacks_.assign(callbacks, callbacks + callback_count);
    std::stable_sort(
        callbacks_.begin(), callbacks_.end(),
        [](const D3DXKEY_CALLBACK& a, const D3DXKEY_CALLBACK& b) { return a.Time < b.Time; });
}

std::uint32_t D3DXAnimationSet::Release() {
    const std::uint32_t left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

// The single way in for animations, used by both kinds of set. It sorts the three key lists, which
// the lookups in GetSRT need, and stretches the period to cover the new keys.
void D3DXAnimationSet::AddAnimation(Animation a) {
    SortKeys(&a.scales);
    SortKeys(&a.rotations);
    SortKeys(&a.translations);
    const double last =
        std::max({LastTime(a.scales), LastTime(a.rotations), LastTime(a.translations)});
    // The period is in seconds and only grows: a last key at tick 9600 with 4800 ticks per second
    // gives 2.0. Both Create functions refuse a rate that is not positive, so the division is
    // defined.
    period_ = std::max(period_, last / ticks_per_second_);
    // The size before the push is the new animation's index, and the name has to be read before
    // `a` is moved from.
    index_.emplace(a.name, static_cast<std::uint32_t>(animations_.size()));
    animations_.push_back(std::move(a));
}

// Maps an unbounded position in seconds into the period, according to the playback type. With a
// period of 2, position 5 becomes 2 when played once, 1 when looping and 1 in ping-pong; a set
// without length, or a position that is not finite, gives 0.
double D3DXAnimationSet::GetPeriodicPosition(double position) const {
    const double p = period_;
    if (!(p > 0.0) || !std::isfinite(position))
        return 0.0;
    switch (playback_) {
        case D3DXPLAY_ONCE:
            return std::clamp(position, 0.0, p);
        case D3DXPLAY_PINGPONG: {
            double m = std::fmod(position, 2.0 * p);
            // fmod keeps the sign of its first argument, so negative positions are shifted up by
            // one full cycle.
            if (m < 0.0)
                m += 2.0 * p;
            // The second half of the cycle runs backwards: with a period of 2, m = 3 gives 4 - 3 =
            // 1.
            return m <= p ? m : 2.0 * p - m;
        }
        default: {
            double m = std::fmod(position, p);
            if (m < 0.0)
                m += p;
            return m;
        }
    }
}

// The returned string belongs to the set; the caller must not free it or use it after the set is
// gone.
HRESULT D3DXAnimationSet::GetAnimationNameByIndex(std::uint32_t index, const char** name) const {
    if (!name || index >= animations_.size())
        return D3DERR_INVALIDCALL;
    *name = animations_[index].name.c_str();
    return D3D_OK;
}

HRESULT D3DXAnimationSet::GetAnimationIndexByName(const char* name, std::uint32_t* index) const {
    if (!name || !index)
        return D3DERR_INVALIDCALL;
    const auto it = index_.find(name);
    if (it == index_.end())
        return D3DERR_NOTFOUND;
    *index = it->second;
    return D3D_OK;
}

HRESULT D3DXAnimationSet::GetSRT(double periodic_position, std::uint32_t index, D3DXVECTOR3* scale,
                                 D3DXQUATERNION* rotation, D3DXVECTOR3* translation) const {
    if (index >= animations_.size())
        return D3DERR_INVALIDCALL;
    const Animation& a = animations_[index];
    // Keys are timed in ticks while the position is in seconds: 0.5 at 4800 ticks per second looks
    // up tick 2400. The position is not wrapped here, so callers pass it through
    // GetPeriodicPosition first.
    const double t = periodic_position * ticks_per_second_;
    // Each output may be null and is then skipped. A track without keys yields its neutral value:
    // scale 1, no rotation, no translation.
    if (scale)
        *scale = Lerp(a.scales, t, D3DXVECTOR3(1.0f, 1.0f, 1.0f));
    if (rotation)
        *rotation = Slerp(a.rotations, t);
    if (translation)
        *translation = Lerp(a.translations, t, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    return D3D_OK;
}

HRESULT D3DXAnimationSet::GetCallbackKeys(D3DXKEY_CALLBACK* keys) const {
    if (!keys)
        return D3DERR_INVALIDCALL;
    // Copies the whole list in time order, so the caller's array must have room for all the
    // callback keys.
    std::copy(callbacks_.begin(), callbacks_.end(), keys);
    return D3D_OK;
}

// Appends the callbacks met while moving from `from` to `to`, as unwrapped positions in seconds.
// Entries already in `out` stay as they are, and at most `limit` are added.
void D3DXAnimationSet::CollectCallbacks(double from, double to,
                                        std::vector<std::pair<double, void*>>* out,
                                        std::size_t limit) const {
    // Written as !(to > from) so that NaN is turned away along with empty and backward moves.
    if (callbacks_.empty() || !(to > from) || !std::isfinite(from) || !std::isfinite(to))
        return;
    const std::size_t start = out->size();
    auto add = [&](double position, void* data) {
        // The start is excluded and the end included, so a key lying exactly where one move ends
        // and the next begins is reported once.
        if (position > from && position <= to && out->size() - start < limit)
            out->emplace_back(position, data);
    };
    const double p = period_;
    // Without repetition each key has one position, its own time. A period of 0 takes this path
    // too, since it would be a zero divisor below.
    if (playback_ == D3DXPLAY_ONCE || !(p > 0.0)) {
        for (const D3DXKEY_CALLBACK& k : callbacks_)
            add(k.Time / ticks_per_second_, k.pCallbackData);
    } else {
        // A ping-pong cycle is the way there and back. With a period of 2, a key at 0.5 seconds is
        // met at 0.5 and again at 4 - 0.5 = 3.5.
        const double cycle = playback_ == D3DXPLAY_PINGPONG ? 2.0 * p : p;
        // Cycles the move touches; a huge move only reaches its last ones.
        double first = std::floor(from / cycle);
        const double last = std::floor(to / cycle);
        // Bounds the loop by what `limit` can hold: with 3 callbacks and a limit of 8 this is 8 /
        // 3 + 2 = 4, so a move over cycles 0 to 1000 starts at cycle 996.
        const auto most = static_cast<double>(limit / callbacks_.size() + 2);
        if (last - first > most)
            first = last - most;
        for (double c = first; c <= last; c += 1.0) {
            const double base = c * cycle;
            for (const D3DXKEY_CALLBACK& k : callbacks_)
                add(base + k.Time / ticks_per_second_, k.pCallbackData);
            if (playback_ == D3DXPLAY_PINGPONG) {
                // The way back meets the keys in reverse order.
                for (auto it = callbacks_.rbegin(); it != callbacks_.rend(); ++it)
                    add(base + 2.0 * p - it->Time / ticks_per_second_, it->pCallbackData);
            }
        }
    }
    // Sorts just the entries added by this call.
    std::stable_sort(out->begin() + static_cast<std::ptrdiff_t>(start), out->end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

HRESULT D3DXKeyframedAnimationSet::Create(const char* name, double ticks_per_second,
                                          D3DXPLAYBACK_TYPE playback, std::uint32_t animations,
                                          std::uint32_t callback_count,
                                          const D3DXKEY_CALLBACK* callbacks,
                                          D3DXKeyframedAnimationSet** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!name || !(ticks_per_second > 0.0) || (callback_count > 0 && !callbacks))
        return D3DERR_INVALIDCALL;
    auto* set =
        new D3DXKeyframedAnimationSet(name, ticks_per_second, playback, callback_count, callbacks);
    // The number of animations is fixed here; RegisterAnimationSRTKeys refuses any beyond it.
    set->capacity_ = animations;
    *out = set;
    return D3D_OK;
}

HRESULT D3DXKeyframedAnimationSet::RegisterAnimationSRTKeys(
    const char* name, std::uint32_t scale_count, std::uint32_t rotation_count,
    std::uint32_t translation_count, const D3DXKEY_VECTOR3* scales,
    const D3DXKEY_QUATERNION* rotations, const D3DXKEY_VECTOR3* translations,
    std::uint32_t* index) {
    // A null key array is accepted when its count is 0, so an animation may leave out any of its
    // three tracks.
    if (!name || animations_.size() >= capacity_ || (scale_count > 0 && !scales) ||
        (rotation_count > 0 && !rotations) || (translation_count > 0 && !translations))
        return D3DERR_INVALIDCALL;
    Animation a;
    a.name = name;
    if (scales)
        a.scales.assign(scales, scales + scale_count);
    if (rotations)
        a.rotations.assign(rotations, rotations + rotation_count);
    if (translations)
        a.translations.assign(translations, translations + translation_count);
    // Taken before AddAnimation, while the size still equals the index the new animation will get.
    if (index)
        *index = static_cast<std::uint32_t>(animations_.size());
    AddAnimation(std::move(a));
    return D3D_OK;
}

// Writes the keys unreduced; the unnamed parameters have no effect. The set's name, tick rate,
// playback type and callbacks are not stored, so they must be passed again to
// D3DXCompressedAnimationSet::Create.
HRESULT D3DXKeyframedAnimationSet::Compress(std::uint32_t, float, const void*,
                                            D3DXBuffer** out) const {
    if (!out)
        return D3DERR_INVALIDCALL;
    std::vector<std::uint8_t> bytes;
    Put(&bytes, kMagic, 4);
    Put(&bytes, &kVersion, 4);
    const auto count = static_cast<std::uint32_t>(animations_.size());
    Put(&bytes, &count, 4);
    for (const Animation& a : animations_) {
        const auto n = static_cast<std::uint32_t>(a.name.size());
        Put(&bytes, &n, 4);
        Put(&bytes, a.name.data(), n);
        auto keys = [&](const auto& list) {
            const auto k = static_cast<std::uint32_t>(list.size());
            Put(&bytes, &k, 4);
            // sizeof does not evaluate list[0], so an empty list is fine here and writes just its
            // count.
            Put(&bytes, list.data(), list.size() * sizeof(list[0]));
        };
        keys(a.scales);
        keys(a.rotations);
        keys(a.translations);
    }
    D3DXBuffer* buffer = nullptr;
    const HRESULT hr = D3DXBuffer::Create(static_cast<std::uint32_t>(bytes.size()), &buffer);
    if (FAILED(hr))
        return hr;
    std::memcpy(buffer->GetBufferPointer(), bytes.data(), bytes.size());
    *out = buffer;
    return D3D_OK;
}

D3DXCompressedAnimationSet::~D3DXCompressedAnimationSet() {
    // Gives back the reference that Create took on the buffer.
    if (data_)
        data_->Release();
}

HRESULT D3DXCompressedAnimationSet::Create(const char* name, double ticks_per_second,
                                           D3DXPLAYBACK_TYPE playback, D3DXBuffer* data,
                                           std::uint32_t callback_count,
                                           const D3DXKEY_CALLBACK* callbacks,
                                           D3DXCompressedAnimationSet** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!name || !data || !(ticks_per_second > 0.0) || (callback_count > 0 && !callbacks))
        return D3DERR_INVALIDCALL;
    Reader r(static_cast<const std::uint8_t*>(data->GetBufferPointer()), data->GetBufferSize());
    char magic[4];
    std::uint32_t version = 0;
    std::uint32_t count = 0;
    // The order of the tests matters, as each read advances the cursor. An animation takes at
    // least 16 bytes, a name length and three key counts, so with 40 bytes left a count above 2 is
    // refused before the vector is sized from it.
    if (!r.Read(magic, 4) || std::memcmp(magic, kMagic, 4) != 0 || !r.Read(&version, 4) ||
        version != kVersion || !r.Read(&count, 4) || count > r.left() / 16)
        return D3DXERR_INVALIDDATA;
    std::vector<Animation> animations(count);
    for (Animation& a : animations) {
        std::uint32_t n;
        if (!r.Read(&n, 4) || n > r.left())
            return D3DXERR_INVALIDDATA;
        a.name.resize(n);
        if (!r.Read(a.name.data(), n) || !ReadKeys(r, &a.scales) || !ReadKeys(r, &a.rotations) ||
            !ReadKeys(r, &a.translations))
            return D3DXERR_INVALIDDATA;
    }
    // The data must be used up exactly; trailing bytes count as damage.
    if (r.left() != 0)
        return D3DXERR_INVALIDDATA;
    // The set is made once the whole buffer has parsed, so the error returns above have nothing to
    // release.
    auto* set =
        new D3DXCompressedAnimationSet(name, ticks_per_second, playback, callback_count, callbacks);
    // Going through AddAnimation sorts the keys again and rebuilds the period and the name index,
    // neither of which is stored.
    for (Animation& a : animations)
        set->AddAnimation(std::move(a));
    data->AddRef();
    set->data_ = data;
    *out = set;
    return D3D_OK;
}

HRESULT D3DXCompressedAnimationSet::GetCompressedData(D3DXBuffer** out) const {
    if (!out)
        return D3DERR_INVALIDCALL;
    // The caller receives a reference of its own and has to release it.
    data_->AddRef();
    *out = data_;
    return D3D_OK;
}
