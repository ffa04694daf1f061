#pragma once

// What the three provider clients share when they read an answer.

#include "ai/AIError.h"
#include "base/Bytes.h"

#include <nlohmann/json.hpp>
#include <string>

namespace brimla::provideranswer {

// The answer parsed as JSON; a discarded value when it is not JSON or not an object.
nlohmann::json parseObject(const Bytes& body);

// The texts gathered from an answer, joined without separator: trimmed of white space and line
// breaks, or noText when nothing is left.
AIResult<std::string> finish(const std::string& joined);

// The string member `key` of an object, or nullptr when it is missing or not a string.
const std::string* stringMember(const nlohmann::json& object, const char* key);

// True when `value` is an array whose elements are all objects.
bool isArrayOfObjects(const nlohmann::json& value);

} // namespace brimla::provideranswer
