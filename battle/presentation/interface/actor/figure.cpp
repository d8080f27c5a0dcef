/*
 * Turns an actor-table row into a puppet ready to be shown. The row's kind selects a path or
 * effect name, and that pair then decides how the puppet is built: effects get their implement
 * made first and wrapped, the others are built by the puppet from the path. Model puppets may then
 * get an unlit request and a face set, which needs the holder to exist already. Text conversion
 * goes through recycled work buffers, so its results are copied before they are kept.
 */
#include "battle/presentation/interface/actor/figure.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/files/backslash_path.h"
#include "base/trans_code.h"
#include "base/work_buffer.h"
#include "battle/presentation/interface/actor/actor_row.h"
#include "device/model/model_instance.h"
#include "puppet/definitions.h"
#include "puppet/faces.h"
#include "puppet/model_holder.h"
#include "puppet/puppet.h"

namespace tavrin::Interface {

namespace {

// The longest path a figure takes.
constexpr std::size_t kMaxPath = 259;

// The step through unsigned char keeps a byte of 0x80 or above from being sign-extended into a
// wrong wide character.
std::u16string ascii(const char* text) {
    std::u16string out;
    for (; *text != 0; ++text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
    return out;
}

const basic_string_t<char16_t>& battle_item_path() {
    static const basic_string_t<char16_t> path(u"BATTLE\\ITEM");
    return path;
}

// Faces without an image of their own show these instead.
const std::shared_ptr<const puppet::face_fallbacks_t>& face_substitutes() {
    static const std::shared_ptr<const puppet::face_fallbacks_t> table =
        std::make_shared<const puppet::face_fallbacks_t>(
            puppet::face_fallbacks_t{{2, {0}}, {4, {3}}});
    return table;
}

std::u16string model_path(const actorinf_t& row) {
    const float p1 = actor_row::param1(row);
    // NaN fails the >= test, so it is named separately to land in ENEMY.
    const char16_t* folder = (p1 >= 0.0f || std::isnan(p1)) ? u"ENEMY" : u"OBJ";
    const std::string_view model = actor_row::model(row);
    // Copied at once, since the returned text lies in a work buffer that is recycled later.
    const std::u16string name = to_wide_work(model.data(), static_cast<int>(model.size()));
    std::u16string path = std::u16string(folder) + u"\\" + name;
    if (path.size() > kMaxPath)
        path.resize(kMaxPath);
    // The name is tested, not the joined path, which always starts with the folder. The dots then
    // cancel that folder: ENEMY\..\NPC\A becomes NPC\A once leading separators are skipped.
    if (name.starts_with(u"..")) {
        const std::u16string canonical = backslash_path::canonicalize(path);
        std::size_t skip = 0;
        while (skip < canonical.size() && canonical[skip] == u'\\')
            ++skip;
        if (skip < canonical.size())
            path = canonical.substr(skip);
    }
    return backslash_path::upper_case(path);
}

// A single texture or frame list is enough; load_faces drops a set that has neither, so the
// puppet's face stays null.
bool loaded_something(const puppet::face_texture_t& faces) {
    for (const auto& item : faces.items) {
        if (item.texture.get() != nullptr || !item.frames.empty())
            return true;
    }
    return false;
}

// The face set of a model puppet, from the folder of its model's path.
void load_faces(puppet::system_t& system, puppet::puppet_t& puppet,
                const basic_string_t<char16_t>& path) {
    puppet::implement_t& implement = puppet.implement();
    // A face set already present is kept, and without a face table in the definition there is
    // nothing to load.
    if (implement.face != nullptr || implement.entry == nullptr ||
        implement.entry->faces == nullptr)
        return;
    auto* model = dynamic_cast<puppet::model_t*>(implement.holder.get());
    if (model == nullptr || model->model() == nullptr)
        return;
    const basic_string_t<char16_t> folder(backslash_path::remove_file_spec(path.view()));
    auto faces = std::make_shared<puppet::face_texture_t>(
        system, folder, *implement.entry->faces, model->model()->object, face_substitutes());
    if (loaded_something(*faces))
        implement.face = std::move(faces);
}

void register_in_scene(puppet::scene_t* scene, const std::shared_ptr<puppet::implement_t>& impl) {
    if (scene == nullptr)
        return;
    if (scene->nodes != nullptr)
        scene->nodes->push_back(impl);
    if (scene->render != nullptr)
        scene->render->push_back(impl);
}

}  // namespace

// Only -1 asks for the length to be measured; any other negative length gives the empty text, as 0
// does. The empty text is static and does not depend on the work buffers.
const char16_t* to_wide_work(const char* text, int length) {
    static const char16_t empty[1] = {0};
    if (text == nullptr)
        length = 0;
    else if (length == -1)
        length = static_cast<int>(std::strlen(text));
    if (length <= 0)
        return empty;
    const WorkStringBuffer buffer = GetWorkStringBuffer(4 * static_cast<std::size_t>(length) + 10);
    TRANS_CODE::Source source{3, text, length, 0};
    const TRANS_CODE::Result result =
        source.ToWide(buffer.buffer, static_cast<int>(buffer.capacity));
    if (result.hr < 0)
        return empty;
    return buffer.buffer;
}

figure_path_t figure_path(const actorinf_t& row) {
    const std::int32_t kind = actor_row::kind(row);
    const std::int32_t number = actor_row::number(row);
    char text[32];
    if (kind == 'E') {
        std::snprintf(text, sizeof text, ".EFFECT_%d", number);
        return {'E', basic_string_t<char16_t>(ascii(text))};
    }
    if (kind == 'M')
        return {'M', basic_string_t<char16_t>(model_path(row))};
    // Must come before the general case, which would format -1 as a unit number. There, 7 gives
    // UNIT\CH007 and 1234 gives UNIT\CH1234, as the width is a minimum. Kinds other than E and M
    // are returned as S.
    if (kind == 'S' && number == -1)
        return {'S', battle_item_path()};
    std::snprintf(text, sizeof text, "UNIT\\CH%03d", number);
    return {'S', basic_string_t<char16_t>(ascii(text))};
}

figure_t make_figure(puppet::system_t& system, puppet::scene_t* scene,
                     const figure_request_t& request) {
    const actorinf_t& row = request.row;
    const figure_path_t path = figure_path(row);
    const float scale = actor_row::scale(row) * request.size;
    figure_t figure;
    if (path.kind == 'E') {
        const puppet::effect_request_t effect{actor_row::number(row), request.prewarm, 0,
                                              actor_row::param1(row), actor_row::param2(row)};
        std::shared_ptr<puppet::implement_t> impl =
            puppet::make_implement(system, nullptr, scene, 'E', path.path, scale, effect);
        figure.puppet = std::make_shared<puppet::puppet_t>(impl);
        // Effects are added to the scene's containers by hand; in the other branch the puppet's
        // constructor receives the negated flag instead.
        if (request.registered)
            register_in_scene(scene, impl);
    } else {
        figure.puppet =
            std::make_shared<puppet::puppet_t>(system, scene, path.kind, path.path, scale,
                                               !request.puppet_option, !request.registered);
        if (path.kind == 'M') {
            const std::uint8_t flags2 = actor_row::flags2(row);
            // The holder belongs to the puppet's own implement, so it is handed a weak pointer;
            // the request does not keep the puppet alive.
            if ((flags2 & kActorUnlit) != 0)
                figure.puppet->implement().holder->unlit_request(
                    std::weak_ptr<void>(std::static_pointer_cast<void>(figure.puppet)));
            if ((flags2 & kActorFaces) != 0)
                load_faces(system, *figure.puppet, path.path);
        }
    }
    // At exactly 1.0 no factor is added and figure.opacity stays empty, so callers must test it
    // before use.
    if (request.opacity != 1.0f)
        figure.opacity = figure.puppet->implement().add_alpha(request.opacity);
    return figure;
}

}  // namespace tavrin::Interface
