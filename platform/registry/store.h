#pragma once

// One machine's registry: a tree of keys with typed values, kept in one file
// of the machine folder and written anew, atomically, after every change.
// Paths are the store's own ("Machine\System\..."); the kernel and user views
// (views.h) map the platform's path forms onto them. Key and value names
// compare without regard to case and keep the case they were created with.
// Every member may be called from any thread.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/value.h"

namespace registry {

enum class Status {
    Ok,
    NotFound, // no such key or value
    Invalid,  // a malformed path or name, data over the limit, or a root key
    Io,       // the store file could not be written; the change stands in memory
};

// The roots every store has.
constexpr std::string_view MachineRoot = "Machine";
constexpr std::string_view UserRoot = "User";

class Store {
public:
    static constexpr const char *FileName = "registry.store";

    // A store that lives in memory only.
    static std::unique_ptr<Store> InMemory();
    // The store of a machine folder; a folder without a store file gives an
    // empty store. Nothing, with the reason in error, when the file cannot
    // be read or is malformed.
    static std::unique_ptr<Store> Open(const std::filesystem::path &folder, std::string &error);

    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    // Creates the key and any missing parent; an existing key is left alone.
    Status CreateKey(std::string_view path);
    bool KeyExists(std::string_view path) const;
    // The key with everything under it; roots cannot be deleted.
    Status DeleteKey(std::string_view path);

    // The key must exist. An empty name is the key's default value.
    Status SetValue(std::string_view path, std::string_view name, Value value);
    std::optional<Value> value(std::string_view path, std::string_view name) const;
    // A string value as UTF-8 text; empty when there is none or it holds no
    // string.
    std::string Text(std::string_view path, std::string_view name) const;
    Status DeleteValue(std::string_view path, std::string_view name);

    std::vector<std::string> Subkeys(std::string_view path) const;
    std::vector<std::string> ValueNames(std::string_view path) const;

    // The whole store in its file form, and the store a file form gives.
    std::string Serialize() const;

    // Name order without regard to case.
    struct Less {
        bool operator()(const std::string &a, const std::string &b) const;
    };
    // Whether two names are one name, without regard to case.
    static bool SameName(std::string_view a, std::string_view b);

private:
    struct Key {
        std::string name;
        std::map<std::string, Key, Less> subkeys;
        std::map<std::string, std::pair<std::string, Value>, Less> values;
    };

    explicit Store(std::filesystem::path file);

    const Key *find(std::string_view path) const;
    Key *find(std::string_view path);
    Status Changed();

    friend std::optional<std::string> ParseStore(std::string_view text, Store &store);

    std::filesystem::path file_; // empty for a store in memory
    mutable std::mutex mutex_;
    Key root_;
};

// Splits a store path into its key names; nothing when a name is empty, too
// long, holds a control character, or the path has no root.
std::optional<std::vector<std::string>> SplitPath(std::string_view path);

// Fills an empty store from the file form; the reason when the text is
// malformed (the store may then hold part of it).
std::optional<std::string> ParseStore(std::string_view text, Store &store);

} // namespace registry
