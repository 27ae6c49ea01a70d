// The picture request every start-up splash screen embeds: it loads the screen's pack by name and,
// when the pack arrives (on the thread that delivers it), turns the pack's key 0 into a texture
// bound in a handle and a render object that draws it; its ten fade tweens and its hold counter
// serve the screen's stages.
#pragma once

#include "game/framework/core/tween.h"
#include "game/render/handle_table.h"
#include "game/system/async_request.h"
#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace game {

struct SplashPictureRequest {
  /*0x000*/ AsyncRequest request;
  /*0x030*/ TweenTable fadeTweens;  // entry 0 fades the picture, entry 1 a screen's background
  /*0x214*/ be<s32> holdFrames;
  /*0x218*/ be<u32> renderObject;  // the picture's RenderObjectC, 0 before the pack or without room
  /*0x21C*/ Handle pictureHandle;
  /*0x224*/ be<u32> loaded;  // written by the delivering thread once the picture is ready

  // The picture's size on the screen and its resource's name.
  struct Picture {
    f32 width;
    f32 height;
    u32 resourceName;  // a 16-character name
  };

  // The request, its tweens and its words; the request's class table is the caller's.
  static void Construct(u32 request);
  // Waits for a delivery in progress, then frees the picture (render object, texture, handle).
  static void Destruct(u32 request);
  // The delivery: builds the picture from key 0 (none: an empty picture) and sets loaded.
  static void BuildPicture(u32 request, u32 data, u32 size, const Picture& picture);
  // Does nothing; 0.
  static u32 OnRequestNotice(u32 request);
  // loaded, as the main game thread must read it.
  static u32 IsLoaded(u32 request);
};
GUEST_OFFSET(SplashPictureRequest, fadeTweens, 0x30);
GUEST_OFFSET(SplashPictureRequest, loaded, 0x224);
GUEST_SIZE(SplashPictureRequest, 552);

}  // namespace game
