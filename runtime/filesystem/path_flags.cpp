#include "runtime/filesystem/path_flags.h"

ZIX_DEFINE_FLAG(std::string, game_data_root, "", "Paths", "Folder that holds default.xex and the game's data files");
ZIX_DEFINE_FLAG(std::string, user_data_root, "", "Paths",
                "Folder for user data and installed content; empty: the user's data folder plus the application name");
ZIX_DEFINE_FLAG(std::string, update_data_root, "", "Paths",
                "Folder that holds the title update default.xexp; empty: searched for");
ZIX_DEFINE_FLAG(std::string, cache_root, "", "Paths", "Folder for caches; empty: 'cache' inside the user data folder");
ZIX_DEFINE_FLAG(std::string, metadata_root, "", "Paths", "Folder for metadata; empty: none");
