#pragma once

// A sprite has one owner and no reference count: a Ref<ISprite> is that
// owner, moves but never copies, and deletes the sprite when it goes. Records
// that hold a sprite include this header, so every Ref<ISprite> sees it.

#include "base/ref.h"

class ISprite;

template <>
struct RefTraits<ISprite> {
    static constexpr bool kShared = false;
    static void Release(ISprite* sprite);
};
