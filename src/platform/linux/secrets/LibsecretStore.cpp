/*
 * Keeps API keys in the desktop secret service through libsecret's blocking password calls, each
 * filed under one shared schema whose only attribute is the account name. lookup, store and clear
 * each turn the account view into a std::string for that attribute, pass schema(), and hand any
 * GError to failed(), which logs it with the action and account and frees it. Each call waits on
 * the calling thread until the service answers.
 */
#include "platform/linux/secrets/LibsecretStore.h"

#include "base/ApplicationID.h"
#include "base/Log.h"

#include <libsecret/secret.h>

namespace brimla {

namespace {

const Logger& keychainLog()
{
    static const Logger logger("Keychain");
    return logger;
}

// Built once and reused by every call; the attribute list ends at the entry with a null name, so
// items are matched on "account" alone.
const SecretSchema* schema()
{
    static const SecretSchema schema = {
        applicationID,
        SECRET_SCHEMA_NONE,
        {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

// Logs and frees a libsecret error; true when there was one.
bool failed(GError* error, const char* action, const std::string& account)
{
    if (!error)
        return false;
    keychainLog().error("Could not %s the key of %s: %s", action, account.c_str(), error->message);
    g_error_free(error);
    return true;
}

} // namespace

std::optional<std::string> LibsecretStore::lookup(std::string_view account)
{
    const std::string name(account);
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "account", name.c_str(), nullptr);
    // An absent item comes back as a null secret with no error: the caller gets nullopt and
    // nothing is logged.
    if (failed(error, "read", name) || !secret)
        return std::nullopt;
    std::string result(secret);
    secret_password_free(secret); // wipes the copy libsecret made
    return result;
}

bool LibsecretStore::store(std::string_view account, std::string_view secret)
{
    const std::string name(account);
    const std::string label = "Brimla Clipboard: " + name;
    const std::string value(secret);
    GError* error = nullptr;
    const gboolean stored =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr,
                                   &error, "account", name.c_str(), nullptr);
    // Success needs both no error and a true return from libsecret.
    return !failed(error, "store", name) && stored;
}

bool LibsecretStore::clear(std::string_view account)
{
    const std::string name(account);
    GError* error = nullptr;
    // False without an error just means there was nothing to remove.
    secret_password_clear_sync(schema(), nullptr, &error, "account", name.c_str(), nullptr);
    // Only a real error counts as failure, so clearing an account with no key succeeds.
    return !failed(error, "remove", name);
}

} // namespace brimla
