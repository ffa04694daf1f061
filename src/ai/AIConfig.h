#pragma once

#include "ai/AIProvider.h"

#include <string>
#include <string_view>

namespace brimla {

class Keychain;
class UserSettings;

// The provider, model and key an AI call uses, read from the settings and the keychain at each
// call, so that a change in Settings applies to the next call.
class AIConfig final {
public:
    AIConfig() = delete;

    // The resolved configuration of one AI call.
    struct Selection {
        AIProvider provider = AIProvider::anthropic;
        std::string apiKey; // empty when none is stored
        std::string model;
        std::string visionModel; // the model for requests that carry an image
        bool operator==(const Selection&) const = default;
    };

    // The chosen provider (Anthropic when none or an unknown one is stored) and its models, from
    // the settings alone: the key is left empty. Never blocks, so the main thread may call it.
    static Selection chosen(const UserSettings& settings);
    // As chosen(), with the provider's key read from the keychain. The read can block while the
    // keyring asks for its password: never on the main thread.
    static Selection current(const UserSettings& settings, Keychain& keychain);
    // The provider's text model: the stored id trimmed, or the default when it is blank.
    static std::string model(AIProvider provider, const UserSettings& settings);
    // The model for a request that carries an image: Anthropic's Haiku is raised to Sonnet.
    static std::string visionModel(AIProvider provider, std::string_view model);
};

} // namespace brimla
