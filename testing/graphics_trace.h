// Reads the text of the trace graphics backend back into events, so that tests can check what
// reached the device call by call. Header-only.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

struct TraceEvent {
  std::string name;
  std::map<std::string, std::string> args;
  std::vector<std::pair<std::string, std::string>> detail;  // in order

  std::string Arg(const std::string& key) const {
    auto it = args.find(key);
    return it == args.end() ? std::string() : it->second;
  }
  // The first detail line with this key, or "".
  std::string Detail(const std::string& key) const {
    for (const auto& [k, v] : detail) {
      if (k == key) return v;
    }
    return {};
  }
};

struct TraceFrame {
  int number = 0;
  std::vector<TraceEvent> events;

  std::vector<TraceEvent> Named(const std::string& name) const {
    std::vector<TraceEvent> found;
    for (const TraceEvent& e : events) {
      if (e.name == name) found.push_back(e);
    }
    return found;
  }
};

// Frames in order; lines that fit no part of the format are skipped.
inline std::vector<TraceFrame> ParseGraphicsTrace(const std::string& text) {
  std::vector<TraceFrame> frames;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("frame ", 0) == 0) {
      frames.push_back({std::stoi(line.substr(6)), {}});
    } else if (line.rfind("    ", 0) == 0) {
      const auto colon = line.find(": ");
      if (frames.empty() || frames.back().events.empty() || colon == std::string::npos) continue;
      frames.back().events.back().detail.emplace_back(line.substr(4, colon - 4), line.substr(colon + 2));
    } else if (line.rfind("  ", 0) == 0) {
      if (frames.empty()) continue;
      TraceEvent event;
      std::istringstream words(line.substr(2));
      words >> event.name;
      std::string word;
      while (words >> word) {
        const auto eq = word.find('=');
        if (eq != std::string::npos) event.args[word.substr(0, eq)] = word.substr(eq + 1);
      }
      frames.back().events.push_back(std::move(event));
    }
  }
  return frames;
}

}  // namespace testing_support
