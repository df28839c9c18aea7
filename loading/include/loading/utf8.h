// UTF-8, the text of the terminal, of the command line's arguments and of the load log.
#pragma once

#include <string>
#include <string_view>

// A lone surrogate becomes U+FFFD, so the result is always valid UTF-8.
std::string Utf8(std::u16string_view texto);

// A byte that does not start or continue a valid sequence becomes U+FFFD.
std::u16string DeUtf8(std::string_view texto);
