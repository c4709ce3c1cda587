#pragma once
// The program's stored keys as the parameters of a table test: those of some programs, each
// named and printed by its group and name, and the test's own row for one.
#include "platform/framework/SettingsKeys.h"

#include <QLatin1String>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace fw::keys {
inline void PrintTo(const StoredKey& key, std::ostream* out) { *out << key.group << "/" << key.key; }
} // namespace fw::keys

inline std::vector<fw::keys::StoredKey> StoredKeysOf(std::initializer_list<fw::keys::Program> programs)
{
    std::vector<fw::keys::StoredKey> out;
    for (const fw::keys::StoredKey& key : fw::keys::kStoredKeys)
        if (std::find(programs.begin(), programs.end(), key.program) != programs.end())
            out.push_back(key);
    return out;
}

inline std::string StoredKeyTestName(const fw::keys::StoredKey& key)
{
    std::string name = std::string(key.group) + "_" + key.key;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// The row (anything with a group and a key) a test keeps for key; null when it has none.
template <class Row>
const Row* StoredKeyRow(const std::vector<Row>& rows, const fw::keys::StoredKey& key)
{
    for (const Row& r : rows)
        if (QLatin1String(r.group) == QLatin1String(key.group) && QLatin1String(r.key) == QLatin1String(key.key))
            return &r;
    return nullptr;
}
