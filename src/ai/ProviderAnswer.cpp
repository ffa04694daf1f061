/*
 * Holds the JSON reading steps every provider client uses: parse the body into an object, look up
 * typed members without throwing, check array shapes, and trim the gathered text into the result.
 */
#include "ai/ProviderAnswer.h"

#include "base/Text.h"

#include <algorithm>

namespace brimla::provideranswer {

nlohmann::json parseObject(const Bytes& body)
{
    // With exceptions off, malformed JSON comes back as a discarded value instead of throwing. An
    // array or a number is turned into discarded too, so callers have a single case to check.
    nlohmann::json parsed = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (!parsed.is_object())
        return nlohmann::json(nlohmann::json::value_t::discarded);
    return parsed;
}

AIResult<std::string> finish(const std::string& joined)
{
    // For example, `"  \nHi\n"` becomes `Hi`, while an answer made only of spaces and line breaks
    // becomes noText.
    const std::string_view trimmed = text::trimSpacesAndNewlines(joined);
    if (trimmed.empty())
        return AIError::noText();
    return std::string(trimmed);
}

const std::string* stringMember(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto member = object.find(key);
    if (member == object.end() || !member->is_string())
        return nullptr;
    // The pointer points into `object` and stays valid only while that JSON value is alive and
    // unchanged.
    return member->get_ptr<const std::string*>();
}

bool isArrayOfObjects(const nlohmann::json& value)
{
    // An empty array passes, since `all_of` over no elements is true.
    return value.is_array() &&
           std::all_of(value.begin(), value.end(), [](const auto& e) { return e.is_object(); });
}

} // namespace brimla::provideranswer
