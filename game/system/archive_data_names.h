// The names of the archive directory's files in the game data folder: what the loaders look for
// and what tools/make_sample_data writes. Plain constants, so the sample tool can use them without
// the game; the game's copies in console memory are made from them (archive_directory_loading.cpp).
#pragma once

namespace game::archive_names {

// An archive file's name contains one of these; the name list's names are tested for the first.
inline constexpr char kArchiveExtension[] = ".ARC";
inline constexpr char kArchiveExtensionLower[] = ".arc";

// The main directory, one per display mode (the loader picks the second for a non-zero mode).
inline constexpr char kMainDirectoryPath[] = "game:\\ARCHIVE.DIR";
inline constexpr char kMainDirectoryPathWide[] = "game:\\ARCHIVE_W.DIR";
// The names of the main directory's sections, in order, or the archives to append.
inline constexpr char kNameListPath[] = "game:\\ARCHIVE.LST";

// Listed names are relative to the game data folder.
inline constexpr char kArchivePathPrefix[] = "game:\\";
inline constexpr char kPrefixedNameFormat[] = "%s%s";
inline constexpr char kNameOnlyFormat[] = "%s";

// Archives put in front of the directory when they exist, later ones searched first.
inline constexpr unsigned kOptionalArchiveCount = 3;
inline constexpr unsigned kOptionalArchiveNameSize = 16;
inline constexpr char kOptionalArchives[kOptionalArchiveCount][kOptionalArchiveNameSize] = {
    "UPDATE0.ARC", "UPDATE1.ARC", "UPDATE2.ARC"};

// What the sample folder holds (lower case on disk, as the lookup is case-insensitive).
inline constexpr char kSampleMainDirectoryFile[] = "archive.dir";
inline constexpr char kSampleNameListFile[] = "archive.lst";
inline constexpr char kSampleArchiveName[] = "DATA0.ARC";
inline constexpr char kSampleArchiveFile[] = "data0.arc";

}  // namespace game::archive_names
