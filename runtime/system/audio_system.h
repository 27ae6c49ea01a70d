// The runtime's audio output, made by the audio factory of the runtime configuration.
#pragma once

namespace zix::system {

class IAudioSystem {
 public:
  virtual ~IAudioSystem() = default;
};

}  // namespace zix::system
