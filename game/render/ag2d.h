// "AG2D" 2-D animation blocks: the stored block, its holder and the reader that plays it.
//
// A block is either tagged (the bytes "AG2D" at offset 0, big-endian throughout) or untagged
// (little-endian, turned big-endian in place when prepared). Blocks come from files users bring,
// so the holder checks a block against its size before it writes anything into it, and the
// reader and evaluators check every index they take from it where they use it.
//
// Owners attach a block to an Ag2dResource, bind an Ag2dReader to it, attach one entry object (a
// render node) per entry, and call Update, UpdateEntryObjects and DrawEntryObjects each frame.
#pragma once

#include "game/core/matrix.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kAg2dTag = 0x41473244;  // "AG2D"
inline constexpr u32 kAg2dHeaderSize = 48;

struct Ag2dName {
  /*0x00*/ char text[16];
};
GUEST_SIZE(Ag2dName, 16);

struct Ag2dEntry {
  /*0x00*/ be<s32> value0;
  /*0x04*/ be<s32> value1;
  /*0x08*/ be<s32> nameIndex;
  /*0x0C*/ be<s32> trackIndex;
  /*0x10*/ u8 pad_10[16];
};
GUEST_SIZE(Ag2dEntry, 32);

struct Ag2dKey {
  /*0x00*/ be<s32> frame;
  /*0x04*/ be<f32> x;
  /*0x08*/ be<f32> y;
  /*0x0C*/ be<f32> rotation;
  /*0x10*/ be<f32> scaleX;
  /*0x14*/ be<f32> scaleY;
  /*0x18*/ u8 colour[4];
  /*0x1C*/ u8 pad_1C[2];
  /*0x1E*/ s8 signedValues[2];
  /*0x20*/ u8 extraBytes[4];
  /*0x24*/ be<f32> extraFloat;
  /*0x28*/ be<f32> rect[4];
};
GUEST_OFFSET(Ag2dKey, colour, 0x18);
GUEST_OFFSET(Ag2dKey, extraFloat, 0x24);
GUEST_SIZE(Ag2dKey, 56);

struct Ag2dQuadKey {
  /*0x00*/ be<s32> frame;
  /*0x04*/ be<f32> x;
  /*0x08*/ be<f32> y;
  /*0x0C*/ be<f32> rotation;
  /*0x10*/ be<f32> scaleX;
  /*0x14*/ be<f32> scaleY;
  /*0x18*/ u8 colours[4][4];
  /*0x28*/ u8 pad_28[2];
  /*0x2A*/ s8 signedValues[2];
  /*0x2C*/ u8 extraBytes[4];
  /*0x30*/ be<f32> extraFloat;
  /*0x34*/ be<f32> rect[4];
  /*0x44*/ be<f32> pair[2];
  /*0x4C*/ be<f32> anchor[2];
  /*0x54*/ be<f32> outgoing[2];
  /*0x5C*/ be<f32> incoming[2];
  /*0x64*/ be<u32> keyFlags;
  /*0x68*/ be<u32> keyWord;
};
GUEST_OFFSET(Ag2dQuadKey, pair, 0x44);
GUEST_OFFSET(Ag2dQuadKey, keyFlags, 0x64);
GUEST_SIZE(Ag2dQuadKey, 108);

// The common head of a tagged track record (128, 24 or 16 bytes by layout version).
struct Ag2dTrack {
  /*0x00*/ be<u32> flags;
  /*0x04*/ u8 pad_04[2];
  /*0x06*/ be<s16> evaluatorKind;
  /*0x08*/ u8 pad_08[2];
  /*0x0A*/ be<s16> parent;
  /*0x0C*/ be<u32> firstKey;
  /*0x10*/ u8 keyKind;  // version 1; version 0 embeds key A here
  /*0x11*/ u8 pad_11[3];
  /*0x14*/ be<u32> keyA;  // version 1
};
GUEST_SIZE(Ag2dTrack, 24);

// Track flags.
enum : u32 {
  kAg2dPosition = 0x1,
  kAg2dScale = 0x2,
  kAg2dColour = 0x4,
  kAg2dRotation = 0x8,
  kAg2dExtra = 0x10,
  kAg2dRectFirst = 0x20,
  kAg2dRectSecond = 0x40,
  kAg2dPair = 0x200,
  kAg2dCorner1 = 0x400,
  kAg2dCorner2 = 0x800,
  kAg2dCorner3 = 0x1000,
  kAg2dCurveAnchor = 0x2000,  // tween: the curve ends at key B's anchor; keyed: anchors in the keys
  kAg2dCurveOut = 0x4000,
  kAg2dCurveIn = 0x8000,
  kAg2dKeyFlagsKeyed = 0x10000,
};
// Key flags.
enum : u32 { kAg2dKeyCorners = 0x1, kAg2dKeyCurve = 0x2 };

// Untagged track data (prepared form).
struct Ag2dTrackHeader {
  /*0x00*/ be<s32> channelCount;
  /*0x04*/ be<s32> parent;
  /*0x08*/ be<u32> channels;
  /*0x0C*/ u8 pad_0C[4];

  static u32 FindKeyAtOrAfter(u32 header, s32 kind, f32 time);
  static u32 FindKeyBefore(u32 header, s32 kind, f32 time);
};
GUEST_SIZE(Ag2dTrackHeader, 16);

struct Ag2dChannel {
  /*0x00*/ be<u32> firstKey;
  /*0x04*/ be<u32> end;
  /*0x08*/ be<s32> kind;
  /*0x0C*/ be<u32> pad_0C;
};
GUEST_SIZE(Ag2dChannel, 16);

struct Ag2dChannelKey {
  /*0x00*/ u8 value[8];
  /*0x08*/ be<s32> frame;
  /*0x0C*/ u8 pad_0C[4];
};
GUEST_SIZE(Ag2dChannelKey, 16);

struct Ag2dData {
  // Checks a stored block of `size` bytes (either variant, before preparation): every count, table,
  // offset and key chain it will write through or read lies inside. Logs the first fault found.
  static bool Check(u32 block, u32 size);
  static void Relocate(u32 holder);
  static void ConvertToNative(u32 holder);
  static u32 GetTrackRecord(u32 block, s32 track);
  static bool IsTagged(u32 block);
};

struct Ag2dResource {
  /*0x00*/ be<u32> ownsBlock;
  /*0x04*/ be<u32> loaded;
  /*0x08*/ be<u32> block;
  /*0x0C*/ be<u32> spare;

  static u32 Attach(u32 holder, u32 source, u32 size, u32 buffer);
  static void Prepare(u32 holder, u32 size);
  static void Release(u32 holder);
  static s32 GetEntryCount(u32 holder);
  static s32 GetEntryNameIndex(u32 holder, s32 entry);
  static u32 GetEntryName(u32 holder, s32 entry);
  static u32 EntryHasCornerColours(u32 holder, s32 entry);
};
GUEST_SIZE(Ag2dResource, 16);

struct Ag2dCorner {
  /*0x00*/ u8 colour[4];
  /*0x04*/ be<u16> word;
  /*0x06*/ s8 signedValues[2];
};
GUEST_SIZE(Ag2dCorner, 8);

struct Ag2dElementState {
  /*0x00*/ Matrix44 local;
  /*0x40*/ Matrix44 world;
  /*0x80*/ be<f32> x;
  /*0x84*/ be<f32> y;
  /*0x88*/ be<f32> rotation;
  /*0x8C*/ be<f32> rotationExtra;
  /*0x90*/ be<f32> scaleX;
  /*0x94*/ be<f32> scaleY;
  /*0x98*/ Ag2dCorner corners[4];
  /*0xB8*/ be<u32> keyFlags;
  /*0xBC*/ be<u32> keyWord;
  /*0xC0*/ be<f32> rect[4];
  /*0xD0*/ be<f32> pair[2];
  /*0xD8*/ u8 extraBytes[4];
  /*0xDC*/ be<f32> extraFloat;
  /*0xE0*/ be<u32> spareWord;
  /*0xE4*/ be<u32> keyCursor;
  /*0xE8*/ be<u32> track;
  /*0xEC*/ be<u32> unused;
};
GUEST_OFFSET(Ag2dElementState, corners, 0x98);
GUEST_OFFSET(Ag2dElementState, keyCursor, 0xE4);
GUEST_SIZE(Ag2dElementState, 240);

// An owner-supplied allocator: slot 0 Allocate(allocator, bytes) -> address or 0, slot 1
// Free(allocator, address), also called with 0.
enum : u32 { kAg2dAllocatorAllocate = 0, kAg2dAllocatorFree = 1 };

struct Ag2dReader {
  /*0x00*/ be<u32> holder;
  /*0x04*/ be<u32> entryObjects;
  /*0x08*/ be<u32> entryFlags;
  /*0x0C*/ be<s32> entryCount;
  /*0x10*/ be<u32> elementStates;
  /*0x14*/ be<s32> elementCount;
  /*0x18*/ be<f32> rootPosition[4];
  /*0x28*/ be<f32> rootScale[4];
  /*0x38*/ be<u32> rootColour[4];
  /*0x48*/ be<f32> time;
  /*0x4C*/ be<f32> step;
  /*0x50*/ be<s32> frameCount;
  /*0x54*/ be<s32> loopMode;
  /*0x58*/ be<u32> finished;
  /*0x5C*/ be<s32> loopLimit;
  /*0x60*/ be<s32> loopsDone;
  /*0x64*/ be<u32> allocator;

  static void Init(u32 reader, s32 entryCount, u32 allocator);
  static void SetEntryCount(u32 reader, s32 count);
  static void SetEntryObject(u32 reader, s32 entry, u32 object);
  static u32 GetEntryObject(u32 reader, s32 entry);
  static u32 Bind(u32 reader, u32 holder);
  static void BindTagged(u32 reader, u32 holder);
  static void BindUntagged(u32 reader, u32 holder);
  static void Reset(u32 reader);
  static void RewindKeys(u32 reader);
  static void SetClampedTime(u32 reader, f32 time);
  static void Update(u32 reader);
  static void EvaluateTaggedElements(u32 reader);
  static void EvaluateStaticElement(u32 reader, s32 element);
  static void EvaluateTweenElement(u32 reader, s32 element);
  static void EvaluateKeyedElement(u32 reader, s32 element);
  static void EvaluateUntaggedElements(u32 reader);
  static void EvaluateChannel(u32 reader, u32 header, u32 out, s32 kind, f32 time);
  static void UpdateEntryObjects(u32 reader);
  static void DrawEntryObjects(u32 reader);
  static void Release(u32 reader);
  static void ReleaseForward(u32 reader);

  // The element state of index i, or 0 when i is outside the array (no array: always 0).
  static u32 StateAt(u32 reader, s32 element);
};
GUEST_OFFSET(Ag2dReader, rootPosition, 0x18);
GUEST_OFFSET(Ag2dReader, time, 0x48);
GUEST_OFFSET(Ag2dReader, allocator, 0x64);
GUEST_SIZE(Ag2dReader, 0x68);

// The reader's state array for `count` elements: from its allocator as received, or from the game
// heap behind a 16-byte head holding the count, every state with identity matrices. Without an
// array the element count becomes 0.
void Ag2dReallocateStates(u32 reader, s32 count);

extern guest::Constant<be<f32>> Ag2dPairDefault;
extern guest::Constant<be<f32>> Ag2dCurveWeight;
extern guest::Constant<be<f32>> Ag2dRotationScale;
extern guest::Constant<be<f32>> Ag2dColourScale;
extern guest::Constant<be<f32>> Ag2dColourFull;
extern guest::Constant<be<f32>> Ag2dExtraFloatLimit;

}  // namespace game
