// ConfigText.h: the text of an initialisation file as the launcher composes it.
#pragma once

#include <string>
#include <string_view>

// The text of an initialisation file, composed section by section in writing order, each line
// ended with CR LF, as the profile functions lay out a file they create.
class ConfigText {
 public:
  void Section(std::string_view name);
  void Key(std::string_view key, std::string_view value);
  const std::string& Text() const { return text_; }

  // A name or value as a line holds it: a CR or LF would end the line early and start another
  // one of the value's making, so each becomes a blank.
  static std::string AsWritten(std::string_view text);

 private:
  std::string text_;
};
