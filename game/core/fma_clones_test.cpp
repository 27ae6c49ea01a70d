#include "game/core/fma_clones.h"

#include <cxxabi.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The demangled names of the functions in this program's symbol table that a load-time resolver
// picks (STT_GNU_IFUNC).
std::vector<std::string> LoadTimeResolvedFunctions() {
  std::ifstream file("/proc/self/exe", std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> names;
  Elf64_Ehdr header;
  if (image.size() < sizeof(header)) {
    ADD_FAILURE() << "cannot read the program";
    return names;
  }
  std::memcpy(&header, image.data(), sizeof(header));
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shoff + header.e_shnum * sizeof(Elf64_Shdr) > image.size()) {
    ADD_FAILURE() << "the program is no 64-bit ELF file with section headers";
    return names;
  }
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  std::memcpy(sections.data(), image.data() + header.e_shoff, header.e_shnum * sizeof(Elf64_Shdr));
  bool symbol_table = false;
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_type != SHT_SYMTAB || section.sh_link >= sections.size()) continue;
    const Elf64_Shdr& strings = sections[section.sh_link];
    if (section.sh_offset + section.sh_size > image.size() || strings.sh_offset + strings.sh_size > image.size()) {
      continue;
    }
    symbol_table = true;
    for (size_t at = 0; at + sizeof(Elf64_Sym) <= section.sh_size; at += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, image.data() + section.sh_offset + at, sizeof(symbol));
      if (ELF64_ST_TYPE(symbol.st_info) != STT_GNU_IFUNC || symbol.st_shndx == SHN_UNDEF ||
          symbol.st_name >= strings.sh_size) {
        continue;
      }
      const char* mangled = image.data() + strings.sh_offset + symbol.st_name;
      int status = 0;
      char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
      names.emplace_back(status == 0 ? demangled : mangled);
      std::free(demangled);
    }
  }
  if (!symbol_table) ADD_FAILURE() << "the program has no symbol table";
  return names;
}

TEST(FmaClonesTest, OnlyBuildsWithoutSanitizersPickTheirCopiesAtLoadTime) {
  const std::vector<std::string> resolved = LoadTimeResolvedFunctions();
#ifdef QUORLAN_SANITIZED_BUILD
  constexpr bool kSanitized = true;
#else
  constexpr bool kSanitized = false;
#endif
  if (kSanitized) {
    // A sanitizer instruments a load-time resolver, which then runs before the sanitizer is set up.
    EXPECT_TRUE(resolved.empty()) << "first: " << resolved.front();
  } else {
    bool sin_cos = false;
    bool transform = false;
    for (const std::string& name : resolved) {
      sin_cos = sin_cos || name.starts_with("game::maths::SinCos4(");
      transform = transform || name.starts_with("game::maths::Transform(");
    }
    EXPECT_TRUE(sin_cos && transform) << resolved.size() << " functions resolved at load time";
  }
}

}  // namespace
