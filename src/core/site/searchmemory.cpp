#include "site/searchmemory.h"

#include "site/searchquota.h"

const SearchMemory::Found* SearchMemory::find(const Query& query, const QDateTime& now) const
{
    const QDate today = PacificTime::dateAt(now);
    for (const auto& kept : m_kept) {
        if (kept.first == query && kept.second.day == today)
            return &kept.second;
    }
    return nullptr;
}

void SearchMemory::keep(const Query& query, Found found, const QDateTime& now)
{
    m_kept.removeIf([&query](const QPair<Query, Found>& kept) { return kept.first == query; });
    found.day = PacificTime::dateAt(now);
    m_kept.append({query, std::move(found)});
    while (m_kept.size() > kKept)
        m_kept.removeFirst();
}
