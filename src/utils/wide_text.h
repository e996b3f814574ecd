#pragma once

// The one conversion between UTF-8 and the wide strings of the Windows API: UTF-16 where wchar_t
// has 16 bits (Windows), UTF-32 where it has 32 (the hosts that simulate Windows). Free of Qt:
// the Windows operations and the native backend, which are also built without Qt, use it.

#include <string>
#include <string_view>

// `text` in UTF-8; a lone surrogate becomes U+FFFD.
std::string to_utf8(std::wstring_view text);

// `text`, UTF-8, as a wide string; every malformed sequence becomes U+FFFD.
std::wstring to_wide(std::string_view text);
