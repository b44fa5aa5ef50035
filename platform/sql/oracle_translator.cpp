/*
 * Looks up stored routines by name and keeps finished translations in a cache that drops the least
 * recently used. A request first searches the cache under the lock, translates without it on a
 * miss, then takes the lock again to store the result. The map and the recency list are guarded by
 * one mutex and change together: each map entry holds the iterator of its own key in the list.
 */
#include "oracle_translator.h"

#include "oracle_dialect.h"
#include "translate_statement.h"

#include <algorithm>

namespace tavro::data {

bool Catalog::isSchema(std::string_view schema) const {
    return std::find(dialect::kSchemas.begin(), dialect::kSchemas.end(), schema) != dialect::kSchemas.end();
}

// A packaged routine is entered twice, with and without its owner. emplace keeps an existing
// entry, so if two owners have the same PACKAGE.NAME, the first one added answers calls that name
// no schema.
void RoutineIndex::add(const std::string& owner, const std::string& package, const std::string& name,
                       const RoutineInfo& info) {
    if (package.empty()) {
        standAlone_.emplace(owner + "." + name, info);
    } else {
        packaged_.emplace(owner + "." + package + "." + name, info);
        anySchema_.emplace(package + "." + name, info);
    }
}

std::optional<RoutineInfo> RoutineIndex::find(std::string_view schema, std::string_view package,
                                              std::string_view name) const {
    // The key and the map are chosen by the same tests and must stay in step: an empty schema with
    // PKG_TAVRO and GET_EMPRESA looks for "PKG_TAVRO.GET_EMPRESA" in anySchema_.
    const std::string key = schema.empty() ? std::string(package) + "." + std::string(name)
                            : package.empty()
                                ? std::string(schema) + "." + std::string(name)
                                : std::string(schema) + "." + std::string(package) + "." + std::string(name);
    const auto& map = schema.empty() ? anySchema_ : package.empty() ? standAlone_ : packaged_;
    const auto found = map.find(key);
    if (found == map.end())
        return std::nullopt;
    return found->second;
}

void RoutineIndex::clear() {
    packaged_.clear();
    anySchema_.clear();
    standAlone_.clear();
}

// The catalog is held by reference and must outlive the translator.
Translator::Translator(const Catalog& catalog, SqlTarget target, std::size_t cacheCapacity)
    : catalog_(catalog), target_(target), capacity_(cacheCapacity) {}

Translation Translator::translateUncached(std::string_view oracleSql) const {
    return translate::translateStatement(oracleSql, catalog_, target_);
}

std::shared_ptr<const Translation> Translator::translate(std::string_view oracleSql) {
    // The key is the target followed by the text.
    std::string key;
    key.reserve(oracleSql.size() + 1);
    key += target_ == SqlTarget::Sqlite ? 'S' : 'P';
    key += oracleSql;
    {
        std::lock_guard lock(mutex_);
        auto found = cache_.find(key);
        if (found != cache_.end()) {
            // splice moves the node without invalidating iterators, so the one stored in the map
            // stays good.
            lru_.splice(lru_.begin(), lru_, found->second.second);
            return found->second.first;
        }
    }
    // Translated outside the lock: another thread may translate the same text meanwhile.
    auto translation = std::make_shared<const Translation>(translateUncached(oracleSql));
    if (!translation->cacheable || capacity_ == 0)
        return translation;
    std::lock_guard lock(mutex_);
    // Looks again, since another thread may have stored this text; pushing the key twice would
    // leave the list longer than the map.
    auto found = cache_.find(key);
    if (found != cache_.end())
        return found->second.first;
    lru_.push_front(key);
    cache_.emplace(std::move(key), std::make_pair(translation, lru_.begin()));
    while (cache_.size() > capacity_) {
        // The map entry goes first, because its key is read from the list node that pop_back
        // destroys.
        cache_.erase(lru_.back());
        lru_.pop_back();
    }
    return translation;
}

std::size_t Translator::cacheSize() const {
    std::lock_guard lock(mutex_);
    return cache_.size();
}

// The catalog's content is not part of the key, so translations made before it changed are served
// until this is called. Results already handed out stay alive through their shared pointers.
void Translator::clearCache() {
    std::lock_guard lock(mutex_);
    cache_.clear();
    lru_.clear();
}

} // namespace tavro::data
