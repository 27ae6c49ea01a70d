// The names of a string archive's document form (the elements and attributes of its markup), in
// one place for the archive's reader and the writers of sample and test data.
#pragma once

namespace game::string_document {

inline constexpr char kCountAttribute[] = "count";    // of the first element: the record count
inline constexpr char kTextSizeAttribute[] = "size";  // of the first element: the texts' bytes
inline constexpr char kRootElement[] = "strings";
inline constexpr char kRecordElement[] = "string";
inline constexpr char kIdField[] = "id";
inline constexpr char kFirstValueField[] = "first";
inline constexpr char kSecondValueField[] = "second";
inline constexpr char kLengthField[] = "length";
inline constexpr char kTextField[] = "text";

}  // namespace game::string_document
