#include "runtime/filesystem/path_flags.h"

// The folders are fixed before the configuration file is read: they come from the command line or
// the environment only.

ZIX_DEFINE_FLAG_NOT_IN_CONFIG_FILE(std::string, game_data_root, "", "Paths", "Folder that holds default.xex and the game's data files");
ZIX_DEFINE_FLAG_NOT_IN_CONFIG_FILE(std::string, user_data_root, "", "Paths",
                "Folder for user data and installed content; empty: the user's data folder plus the application name");
ZIX_DEFINE_FLAG_NOT_IN_CONFIG_FILE(std::string, update_data_root, "", "Paths",
                "Folder that holds the title update default.xexp; empty: searched for");
ZIX_DEFINE_FLAG_NOT_IN_CONFIG_FILE(std::string, cache_root, "", "Paths", "Folder for caches; empty: 'cache' inside the user data folder");
ZIX_DEFINE_FLAG_NOT_IN_CONFIG_FILE(std::string, metadata_root, "", "Paths", "Folder for metadata; empty: none");
