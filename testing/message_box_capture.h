// Records the message boxes shown while it lives, instead of showing them. Header-only.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "runtime/ui/message_box.h"

namespace testing_support {

class MessageBoxCapture {
 public:
  struct Message {
    zix::ui::MessageBoxType type;
    std::string text;
  };

  MessageBoxCapture() {
    zix::ui::SetMessageBoxSink([this](zix::ui::MessageBoxType type, std::string_view text) {
      std::lock_guard lock(mutex_);
      messages_.push_back({type, std::string(text)});
    });
  }
  ~MessageBoxCapture() { zix::ui::SetMessageBoxSink({}); }
  MessageBoxCapture(const MessageBoxCapture&) = delete;
  MessageBoxCapture& operator=(const MessageBoxCapture&) = delete;

  std::vector<Message> Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  // The texts alone, oldest first.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Message& message : Messages()) texts.push_back(message.text);
    return texts;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
};

}  // namespace testing_support
