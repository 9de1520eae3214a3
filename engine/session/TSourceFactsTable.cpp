/*
 * Shares one facts object per source through weak pointers: a lookup revives it while some job
 * holds it, and Of replaces an expired one in place.
 */
#include "engine/session/TSourceFactsTable.h"

std::shared_ptr<TSourceFacts> TSourceFactsTable::Known(const QString& source) const
{
    return FFacts.value(source).lock();
}

std::shared_ptr<TSourceFacts> TSourceFactsTable::Of(const QString& source)
{
    std::weak_ptr<TSourceFacts>& known = FFacts[source];
    std::shared_ptr<TSourceFacts> facts = known.lock();
    if (!facts) {
        facts = std::make_shared<TSourceFacts>();
        known = facts;
    }
    return facts;
}
