// LookupText: a localised text by its key, formatted printf-style with the caller's arguments.
//
// The key is looked up unchanged (byte for byte). A key the table lacks comes back as itself,
// unformatted. The stored text is always used as a format, so a literal percent sign is "%%"
// in the resource. Before formatting, each conversion of the text is checked against the
// argument actually passed (its type, and the count); a text that does not fit its arguments
// comes back as its key too, so a faulty localised library can never make the lookup read past
// or misread its arguments, nor spend seconds on a width or precision that the result cannot
// hold. A text that shows fewer arguments than are passed is formatted: the rest are ignored,
// as vsprintf ignores them. The result is cut to 1023 characters.
//
// Arguments: texts (const char*, std::string, any string class that converts to const char*,
// as the framework's string does), integers of at most 32 bits (bool, char, short,
// int, long, DWORD, their unsigned forms, unscoped enums) and reals (float, double).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "text/text_format.h"
#include "text/text_table.h"

namespace text_detail {

template <typename T>
constexpr ArgType ArgTypeOf() {
  using U = std::decay_t<T>;
  if constexpr (std::is_same_v<U, std::string> || std::is_convertible_v<const U&, const char*>) {
    return ArgType::Text;
  } else if constexpr (std::is_floating_point_v<U>) {
    static_assert(sizeof(U) <= sizeof(double), "long double has no conversion here");
    return ArgType::Real;
  } else {
    static_assert(std::is_integral_v<U> || std::is_enum_v<U>,
                  "LookupText takes texts, integers and reals only");
    static_assert(sizeof(U) <= 4, "LookupText takes integers of at most 32 bits");
    return ArgType::Integer;
  }
}

// What goes through the ellipsis for one argument.
inline const char* Pass(const char* text) { return text ? text : "(null)"; }
inline const char* Pass(const std::string& text) { return text.c_str(); }
inline double Pass(double value) { return value; }
template <typename T, std::enable_if_t<!std::is_arithmetic_v<T> && !std::is_enum_v<T> &&
                                           std::is_convertible_v<const T&, const char*>,
                                       int> = 0>
const char* Pass(const T& text) {
  return Pass(static_cast<const char*>(text));
}
template <typename T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, int> = 0>
auto Pass(T value) {
  if constexpr (std::is_enum_v<T> || std::is_signed_v<T>)
    return static_cast<int>(value);
  else
    return static_cast<unsigned>(value);
}

// The int that a '*' of the format would read for this argument; 0 for texts and reals.
template <typename T>
long long StarValue(const T& value) {
  if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
    return static_cast<int>(Pass(value));
  else
    return 0;
}

// The stored text of key when its conversions fit these arguments (FormatMatches), else
// nothing. 'integers', when given, holds each argument's StarValue.
std::optional<std::string_view> FindFormat(const char* key, const ArgType* types, size_t count,
                                           const long long* integers = nullptr);

// vsprintf of the format of that length (not zero-terminated) into a 1024-byte buffer, cut to
// fit.
std::string FormatText(const char* format, size_t length, ...);

}  // namespace text_detail

template <typename... Args>
std::string LookupText(const char* key, const Args&... args) {
  static constexpr ArgType types[] = {text_detail::ArgTypeOf<Args>()..., ArgType::Text};
  const long long integers[] = {text_detail::StarValue(args)..., 0};
  const std::optional<std::string_view> format =
      text_detail::FindFormat(key, types, sizeof...(Args), integers);
  if (!format) return key;
  return text_detail::FormatText(format->data(), format->size(), text_detail::Pass(args)...);
}
