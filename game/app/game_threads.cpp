#include "game/app/game_threads.h"

#include <cstring>
#include <string>

#include "game/app/game_main.h"
#include "game/app/processor4_worker.h"
#include "game/render/render_thread.h"
#include "game/render/sort_thread.h"
#include "game/save/save_data_worker.h"
#include "game/system/file_service.h"
#include "game/system/job_manager.h"
#include "game/system/thread.h"
#include "runtime/base/byte_order.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/image/image_data.h"

namespace game {

namespace {

struct DescriptorValues {
  u32 stackSize;
  const void* startRoutine;  // a registered function, or null
  u32 hardwareThread;
  s32 priority;
  const char* eventName;
};

// Stack sizes are console stack: what the thread's game code keeps there (records, buffers whose
// addresses it passes on). The render thread's 128 KiB is the size the render side asks for.
const DescriptorValues kDescriptors[kGameThreadDescriptorCount] = {
    {0x40000, reinterpret_cast<const void*>(&MainGameThread::Run), 0, 0, "MainGameThread"},
    {0x20000, reinterpret_cast<const void*>(&Processor4Worker::Run), 4, 0, "Processor4Worker"},
    {0x10000, nullptr, 2, 0, "CtrpService"},
    {0x10000, nullptr, 3, 0, "OnlineSession"},
    {0x10000, reinterpret_cast<const void*>(&SortThreadMain), 4, 0, "SortThread"},
    {0x20000, reinterpret_cast<const void*>(&RenderThreadMain), 1, 0, "RenderThread"},
    {0x10000, reinterpret_cast<const void*>(&EngineWorker::Run), 2, 0, "JobWorker0"},
    {0x10000, reinterpret_cast<const void*>(&EngineWorker::Run), 3, 0, "JobWorker1"},
    {0x10000, reinterpret_cast<const void*>(&FileService::Run), 5, 0, "FileService"},
    {0x10000, reinterpret_cast<const void*>(&SaveDataWorker::ThreadMain), 5, 0, "SaveDataWorker"},
    {0x10000, nullptr, 5, 0, "ComponentWorker"},
};

constexpr u32 kNameBytes = 24;
constexpr u32 kTableBytes = kGameThreadDescriptorCount * (sizeof(ThreadDescriptor) + kNameBytes);

// The descriptors, then their event names. Start routines are function addresses, known only
// once the function table is built, so the table is written then.
class ThreadDescriptorTable : public guest::ImageDatum {
 public:
  ThreadDescriptorTable() : ImageDatum("GameThreadDescriptors", guest::kDataSegment, kTableBytes, 4) {}

  bool Write(u8* dest, std::string*) const override {
    std::memset(dest, 0, kTableBytes);
    for (u32 i = 0; i < kGameThreadDescriptorCount; ++i) {
      const DescriptorValues& v = kDescriptors[i];
      const u32 nameOffset = kGameThreadDescriptorCount * sizeof(ThreadDescriptor) + i * kNameBytes;
      ThreadDescriptor d{};
      d.stackSize = v.stackSize;
      d.startRoutine = v.startRoutine != nullptr ? guest::FunctionRegistry::Global().AddressOfHost(v.startRoutine) : 0;
      d.hardwareThread = v.hardwareThread;
      d.priority = v.priority;
      d.eventName = address() + nameOffset;
      std::memcpy(dest + i * sizeof(ThreadDescriptor), &d, sizeof(d));
      std::strncpy(reinterpret_cast<char*>(dest + nameOffset), v.eventName, kNameBytes - 1);
    }
    return true;
  }
};

ThreadDescriptorTable descriptorTable;

}  // namespace

u32 ThreadDescriptorAddress(u32 index) { return descriptorTable.address() + index * sizeof(ThreadDescriptor); }

}  // namespace game
