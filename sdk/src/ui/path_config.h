// The folders and the configuration file that the program runs with.
#pragma once

#include <filesystem>

namespace zix {

struct PathConfig {
  std::filesystem::path game_data_root;    // holds default.xex and the game's data files
  std::filesystem::path user_data_root;    // user data, installed content such as title updates
  std::filesystem::path update_data_root;  // holds the title-update patch default.xexp
  std::filesystem::path cache_root;        // caches (shader storage)
  std::filesystem::path metadata_root;     // metadata; empty unless given
  std::filesystem::path config_path;       // the configuration file
};

}  // namespace zix
