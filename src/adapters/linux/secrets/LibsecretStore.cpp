/*
 * Reads, writes and removes Secret Service items by account name through the lazily loaded
 * libsecret table. Each operation first fetches LibsecretLibrary::shared and turns a load failure
 * into an Error through unavailable. It then makes one synchronous call with the shared schema and
 * the attribute "account" set to the account. A GError from that call becomes an Error through
 * failure, which also frees it.
 */
#include "adapters/linux/secrets/LibsecretStore.h"

#include "adapters/linux/secrets/LibsecretLibrary.h"
#include "base/ApplicationID.h"
#include "base/Log.h"

namespace brimla {

namespace {

const Logger& keychainLog()
{
    static const Logger logger("Keychain");
    return logger;
}

// One static schema, built on the first call, so every item is written and matched under the same
// name and attribute list; the entry with a null name ends that list.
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

// The failure libsecret reported, logged and freed.
Error failure(const LibsecretLibrary& secret, GError* error, const char* action, const std::string& account)
{
    // The message is copied into the log and into the Error before errorFree, since the GError is
    // gone after that call.
    keychainLog().error("Could not %s the key of %s: %s", action, account.c_str(), error->message);
    Error reason{std::string("could not ") + action + " the key of " + account + ": " + error->message};
    secret.errorFree(error);
    return reason;
}

// libsecret itself could not be loaded: logged and said as such a failure.
Error unavailable(const Error& loading, const char* action, const std::string& account)
{
    keychainLog().error("Could not %s the key of %s: %s", action, account.c_str(),
                        loading.description.c_str());
    return Error{std::string("could not ") + action + " the key of " + account + ": " + loading.description};
}

} // namespace

Result<std::optional<std::string>> LibsecretStore::lookup(std::string_view account)
{
    const std::string name(account);
    const Result<LibsecretLibrary>& library = LibsecretLibrary::shared();
    if (!library)
        return unavailable(library.error(), "read", name);
    const LibsecretLibrary& secretService = library.value();
    GError* error = nullptr;
    // The variadic attributes are name/value pairs ended by nullptr; the null cancellable makes
    // the call block until the service answers.
    gchar* secret =
        secretService.passwordLookupSync(schema(), nullptr, &error, "account", name.c_str(), nullptr);
    if (error)
        return failure(secretService, error, "read", name);
    // No error and no secret means no item exists for this account: success with an empty
    // optional, not a failure.
    if (!secret)
        return std::optional<std::string>();
    std::optional<std::string> result(secret);
    secretService.passwordFree(secret); // wipes the copy libsecret made
    return result;
}

Status LibsecretStore::store(std::string_view account, std::string_view secret)
{
    const std::string name(account);
    const std::string label = "Brimla Clipboard: " + name;
    const std::string value(secret);
    const Result<LibsecretLibrary>& library = LibsecretLibrary::shared();
    if (!library)
        return unavailable(library.error(), "store", name);
    const LibsecretLibrary& secretService = library.value();
    GError* error = nullptr;
    const gboolean stored =
        secretService.passwordStoreSync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                                        nullptr, &error, "account", name.c_str(), nullptr);
    if (error)
        return failure(secretService, error, "store", name);
    // A false result without a GError still counts as a failure, reported with only the account
    // named.
    if (!stored)
        return Error{"could not store the key of " + name};
    return Status::success();
}

Status LibsecretStore::clear(std::string_view account)
{
    const std::string name(account);
    const Result<LibsecretLibrary>& library = LibsecretLibrary::shared();
    if (!library)
        return unavailable(library.error(), "remove", name);
    const LibsecretLibrary& secretService = library.value();
    GError* error = nullptr;
    // False without an error just means there was nothing to remove.
    secretService.passwordClearSync(schema(), nullptr, &error, "account", name.c_str(), nullptr);
    // Only a reported GError fails the removal; clearing an account that has no item succeeds.
    if (error)
        return failure(secretService, error, "remove", name);
    return Status::success();
}

} // namespace brimla
