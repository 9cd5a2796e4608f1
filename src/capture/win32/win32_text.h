#pragma once
// Text at the Windows boundary: the program's strings are UTF-8, the system's wide calls
// take UTF-16. Windows only.

#include <string>

// The UTF-16 form of UTF-8 text (invalid bytes become U+FFFD).
std::wstring WideText(const std::string& text);
// The UTF-8 form of UTF-16 text.
std::string Utf8Text(const std::wstring& text);
// The system's one-line description of a GetLastError code, in UTF-8.
std::string SystemErrorText(unsigned long code);
