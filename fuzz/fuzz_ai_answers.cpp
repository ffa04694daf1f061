// The three providers' answer readers on one body, and the structurer's validation of whatever
// text they read from it. Validation also runs on the raw input, with the part after its first NUL
// byte as the source text the answer is checked against when there is one (trimmed and bounded
// as the structurer does before it asks).

#include "FuzzSupport.h"
#include "ai/AIStructurer.h"
#include "ai/AnthropicClient.h"
#include "ai/GeminiClient.h"
#include "ai/OpenAIClient.h"
#include "base/Text.h"

using namespace brimla;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes body = fuzz::bytes(data, size);
    for (auto read : {&OpenAIClient::text, &AnthropicClient::text, &GeminiClient::text}) {
        if (const AIResult<std::string> answer = read(body))
            AIStructurer::validate(*answer, std::nullopt);
    }

    const std::string_view input = fuzz::text(data, size);
    const std::size_t split = input.find('\0');
    if (split == std::string_view::npos) {
        AIStructurer::validate(input, std::nullopt);
    } else {
        const std::string_view source = text::trimSpacesAndNewlines(input.substr(split + 1));
        if (!source.empty() && text::graphemeCount(source) <= AIStructurer::maxCharacters)
            AIStructurer::validate(input.substr(0, split), source);
    }
    return 0;
}
