// The record-stream interpreter of the S4AT component. A motion script is a byte stream of
// records, each an opcode byte and little-endian operands; a record's length is the caller's
// length-table entry for its opcode, and a length of 0 ends the stream. Each accepted record is
// shown to the component (OnRecord), may be vetoed (AcceptsOpcode), and is dispatched to the
// component's operation for its opcode (s4at_operations.h). A run-time table of 230 handler
// descriptors can bind an opcode to a free function instead; start-up clears it and nothing
// registers one.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct StreamHandlerDescriptor {
  /*0x0*/ be<u32> handler;  // (component, record, context) -> u32, 0 = stop the stream
  /*0x4*/ be<u32> inUseA;   // the descriptor is in use when both words are non-zero
  /*0x8*/ be<u32> inUseB;
};
GUEST_SIZE(StreamHandlerDescriptor, 12);

// What a descriptor handler is given when the component has a target.
struct StreamHandlerContext {
  /*0x000*/ char firstText[256];
  /*0x100*/ char secondText[32];
  /*0x120*/ be<u32> words[2];
  /*0x128*/ be<u32> unsetA[2];
  /*0x130*/ be<f32> location[4];  // the target's location
  /*0x140*/ be<u32> unsetB[4];
  /*0x150*/ be<u32> clearWords[4];
};
GUEST_SIZE(StreamHandlerContext, 0x160);

extern guest::Global<StreamHandlerDescriptor[230]> StreamHandlerTable;

// Clears the 230 descriptors and sets RecordStreamReady to 1 (start-up).
void ResetStreamHandlerTable();
// The context's initial values (the default text in both texts, the words 0), all but the location.
void InitStreamHandlerContext(u32 context);

// Slot kRunRecordStream of the component. Runs `count` bytes of `stream` with the 256-byte
// `lengths`: only opcode `filter` is accepted (-1: every opcode); repeat 0 handles exactly one
// record. 1 = finished, 0 = stopped by an operation (opcode 54: the operation's answer). A record
// longer than the bytes left ends the run with 1, not dispatched.
u32 RunRecordStream(u32 component, s32 count, u32 stream, u32 lengths, s32 filter, u32 repeat);

}  // namespace game
