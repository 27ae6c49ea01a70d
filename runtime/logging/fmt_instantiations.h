// Every call through a spdlog logger formats with fmt's buffer formatter, a large template that
// the shared fmt library already holds compiled for char. Declaring that instantiation here keeps
// each source file that logs from compiling and optimising its own copy (it was over half the
// compile time of a typical file). Newer fmt versions declare it themselves. GCC only: the library
// was built with it, and clang spells this template's symbol differently.
#pragma once

#include <fmt/format.h>

#if FMT_VERSION >= 90000 && FMT_VERSION < 100000 && !defined(FMT_HEADER_ONLY) && defined(__GNUC__) && \
    !defined(__clang__)
namespace fmt {
inline namespace v9 {
namespace detail {
extern template FMT_API void vformat_to<char>(buffer<char>& buf, basic_string_view<char> fmt,
                                              basic_format_args<FMT_BUFFER_CONTEXT(type_identity_t<char>)> args,
                                              locale_ref loc);
}  // namespace detail
}  // namespace v9
}  // namespace fmt
#endif
