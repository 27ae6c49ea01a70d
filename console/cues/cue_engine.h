// The console cue engine: sound banks whose cues play waves of wave banks through the audio
// engine's voices, with a volume variable, pause, stop, a state word, and notifications of stopped
// cues delivered to the game's callback by the per-frame work, on the thread that calls it.
//
// Every object is a console address (console/audio/audio_objects.h); a status is 0, or negative
// (bit 31 set) for a failure (console/audio/audio_results.h). Data formats: cue_data_formats.h.
// Console threads call these functions; the audio output's thread and each streaming bank's reader
// run beside them.
#pragma once

#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace console::cues {

// What the game hands to the initialisation (44 bytes).
struct CueEngineParameters {
  /*0x00*/ guest::be<u32> lookAheadMs;  // how far a streaming bank reads ahead of its cues
  /*0x04*/ guest::be<u32> settings;     // the settings block ("QAS1"), or 0
  /*0x08*/ guest::be<u32> settingsSize;
  /*0x0C*/ guest::be<u32> pad_0C[4];
  /*0x1C*/ guest::be<u32> notificationCallback;  // called with a notification record, or 0
  /*0x20*/ guest::be<u32> pad_20;
  /*0x24*/ guest::be<u32> audioEngine;
  /*0x28*/ guest::be<u32> masteringVoice;  // 0, or the audio engine's
};
GUEST_OFFSET(CueEngineParameters, notificationCallback, 0x1C);
GUEST_OFFSET(CueEngineParameters, audioEngine, 0x24);
GUEST_SIZE(CueEngineParameters, 44);

// What a streaming wave bank is made from.
struct StreamingWaveBankParameters {
  /*0x00*/ guest::be<u32> file;    // an open file's handle
  /*0x04*/ guest::be<u32> offset;  // of the bank in the file
  /*0x08*/ guest::be<u32> flags;
  /*0x0C*/ guest::be<u16> packetSize;  // in 2,048-byte sectors: the size of each read, 1 to 256
  /*0x0E*/ guest::be<u16> pad_0E;
};
GUEST_SIZE(StreamingWaveBankParameters, 16);

inline constexpr u32 kSectorSize = 2048;
inline constexpr u32 kMaxPacketSectors = 256;
// Used when the parameters give no look-ahead.
inline constexpr u32 kDefaultLookAheadMs = 250;
inline constexpr u32 kMaxLookAheadMs = 5000;

// A cue's state word.
inline constexpr u32 kCuePreparing = 0x2;  // a streamed cue whose first frames are being read
inline constexpr u32 kCuePrepared = 0x4;
inline constexpr u32 kCuePlaying = 0x8;
inline constexpr u32 kCueStopped = 0x20;
inline constexpr u32 kCuePaused = 0x40;  // beside kCuePlaying

// Stop flags: 1 stops at once (so does 0: cues have no release of their own).
inline constexpr u32 kStopImmediate = 1;

// A notification description, packed (26 bytes, big-endian, unaligned):
//   0x00 u8 type, 0x01 u8 flags, 0x02 sound bank, 0x06 wave bank, 0x0A cue, 0x0E wave,
//   0x12 u16 cue index, 0x14 u16 wave index, 0x16 context.
// The one type there is: 3, a cue has stopped (ended, or was stopped), for the description's cue.
// Flag 1 keeps the registration after it fired.
inline constexpr u32 kNotificationDescriptionSize = 26;
inline constexpr u8 kNotifyCueStopped = 3;
inline constexpr u8 kNotifyPersistent = 1;
inline constexpr u32 kDescriptionType = 0x00;
inline constexpr u32 kDescriptionFlags = 0x01;
inline constexpr u32 kDescriptionSoundBank = 0x02;
inline constexpr u32 kDescriptionCue = 0x0A;
inline constexpr u32 kDescriptionCueIndex = 0x12;
inline constexpr u32 kDescriptionContext = 0x16;

// The record the callback receives, packed (19 bytes, big-endian, unaligned):
//   0x00 u8 type, 0x01 u32 time stamp (milliseconds of the cue engine), 0x05 context,
//   0x09 sound bank, 0x0D u16 cue index, 0x0F cue.
inline constexpr u32 kNotificationRecordSize = 19;
inline constexpr u32 kRecordType = 0x00;
inline constexpr u32 kRecordTimeStamp = 0x01;
inline constexpr u32 kRecordContext = 0x05;
inline constexpr u32 kRecordSoundBank = 0x09;
inline constexpr u32 kRecordCueIndex = 0x0D;
inline constexpr u32 kRecordCue = 0x0F;

// The cue engine, stored at `out`.
u32 CreateCueEngine(u32 flags, u32 out);
// Once, with the parameters record: a failure for a record, settings, engine or mastering voice
// that is not what it should be.
u32 InitializeCueEngine(u32 cue_engine, u32 parameters);
// Notes the cues that have ended and delivers the notifications of stopped cues.
u32 DoCueEngineWork(u32 cue_engine);
// Stops and destroys every cue, stops every streaming bank's reader and lets the audio engine go.
// Banks stay objects until they are destroyed.
u32 ShutDownCueEngine(u32 cue_engine);

// A bank from `size` bytes at `data`, decoded whole; the block is not used after.
u32 CreateInMemoryWaveBank(u32 cue_engine, u32 data, u32 size, u32 flags, u32 attributes, u32 out);
// A bank read from a file (StreamingWaveBankParameters at `parameters`): its state has
// kWaveBankPrepared once its header has been read, or kWaveBankFailed when it cannot be.
u32 CreateStreamingWaveBank(u32 cue_engine, u32 parameters, u32 out);
u32 GetWaveBankState(u32 wave_bank, u32 state_out);
// Stops the cues playing from it (they notify) and, for a streaming bank, its reader.
u32 DestroyWaveBank(u32 wave_bank);

u32 CreateSoundBank(u32 cue_engine, u32 data, u32 size, u32 flags, u32 attributes, u32 out);
// Plays cue `index` from its start (the time offset is not used), storing the cue at `out`. A
// failure for an index past the bank, a cue without sound, a wave bank that is missing or not
// prepared, a wave past it, and at the cue limit.
u32 PlayCue(u32 sound_bank, u32 index, u32 flags, u32 time_offset, u32 out);
// Stops its cues (they notify).
u32 DestroySoundBank(u32 sound_bank);

u32 StopCue(u32 cue, u32 flags);
// 1 pauses, 0 resumes from where it paused.
u32 PauseCue(u32 cue, u32 pause);
// The cue goes without notifying.
u32 DestroyCue(u32 cue);
// Variable 7 is the volume in percent (0 to 100, clamped); there is no other.
u32 SetCueVariable(u32 cue, u32 index, f32 value);
u32 GetCueState(u32 cue, u32 state_out);

u32 RegisterNotification(u32 cue_engine, u32 description);
u32 UnregisterNotification(u32 cue_engine, u32 description);

}  // namespace console::cues
