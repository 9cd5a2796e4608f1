#pragma once
// How the programs show a command-line argument inside a one-line message.

#include <string>
#include <string_view>

// The text in double quotes, with control bytes written as \xNN so that a message stays one line.
inline std::string QuotedArgument(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      quoted += "\\x";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 0xF];
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}
