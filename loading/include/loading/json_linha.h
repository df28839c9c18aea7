// One JSON value as one line of text, the form of the --json output and of each load-log line.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace carga {

// `valor` on one line, bytes that are not UTF-8 replaced by U+FFFD, and U+2028 and U+2029
// written as \u2028 and \u2029: JSON allows them raw inside a text, but a reader that splits
// lines on every Unicode line break (JavaScript before ES2019, Python's str.splitlines) would
// cut the line there.
std::string JsonEmLinha(const nlohmann::json &valor);

}  // namespace carga
