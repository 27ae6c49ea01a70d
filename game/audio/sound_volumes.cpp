// Volume settings and scales per volume slot, and the sound id bands that choose the slot.
#include "game/audio/glms_manager.h"
#include "game/audio/sound_values.h"
#include "runtime/base/number.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

constexpr u32 kBandCount = 7;
// The volume slot of each band: music (band 6) slot 1, band 5 slot 2, band 3 slot 3.
constexpr u32 kVolumeSlotOfBand[kBandCount] = {0, 0, 0, 3, 0, 2, 1};

GlmsManager* VolumeManagerAt(u32 manager) { return guest::View<GlmsManager>(manager); }

s32 FadedVolume(u32 manager, u32 slot) {
  const GlmsManager* m = VolumeManagerAt(manager);
  const f32 setting = static_cast<f32>(static_cast<u32>(m->volumeSettings[slot]));
  return guest::SaturatingCast<s32>(m->fadeLevel * kVolumeScaleK * setting);
}

}  // namespace

u32 GlmsManager::BandOfSound(u32, u32 soundId) {
  return soundId >= 10000 && soundId <= 79999 ? soundId / 10000 - 1 : 0;
}

u32 GlmsManager::VolumeSlotOfSound(u32 manager, u32 soundId) {
  return kVolumeSlotOfBand[BandOfSound(manager, soundId)];
}

s32 GlmsManager::GetBandVolume(u32 manager, u32 slot, u32 band) {
  if (manager == 0 || slot >= kVolumeSlotCount) return 0;
  if (band == 0) return static_cast<s32>(static_cast<u32>(VolumeManagerAt(manager)->volumeSettings[slot]));
  return band < kBandCount ? FadedVolume(manager, slot) : 0;
}

s32 GlmsManager::GetVolumeSetting(u32 manager, u32 slot) {
  if (manager == 0) return 0;
  if (slot == 0) return static_cast<s32>(static_cast<u32>(VolumeManagerAt(manager)->volumeSettings[0]));
  return slot < kVolumeSlotCount ? FadedVolume(manager, slot) : 0;
}

u32 SetPercentSlot(u32 manager, u32 slot, u32 value) {
  if (manager == 0 || slot >= kVolumeSlotCount || value > 100) return 0;
  VolumeManagerAt(manager)->volumeSettings[slot] = value;
  return 1;
}

u32 SetPercentWord(u32 manager, u32 slot, u32 value) {
  if (manager == 0 || slot >= kVolumeSlotCount || value > 100) return 0;
  VolumeManagerAt(manager)->volumeScales[slot] = value;
  return 1;
}

u32 GetPercentWord(u32 manager, u32 slot) {
  return manager != 0 && slot < kVolumeSlotCount ? static_cast<u32>(VolumeManagerAt(manager)->volumeScales[slot]) : 0;
}

}  // namespace game
