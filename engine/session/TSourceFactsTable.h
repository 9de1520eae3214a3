#pragma once

#include "engine/session/TJobValue.h"

#include <QHash>
#include <QString>

#include <memory>

// The facts of each source that jobs of a session hold, so that the jobs of one source find them
// out once (a measuring pass for all of them). A source's facts go when its last job goes.
class TSourceFactsTable final
{
public:
    // The facts of `source` some job holds; nullptr when none does.
    std::shared_ptr<TSourceFacts> Known(const QString& source) const;
    // The facts of `source`, new ones when no job holds any.
    std::shared_ptr<TSourceFacts> Of(const QString& source);

private:
    QHash<QString, std::weak_ptr<TSourceFacts>> FFacts;
};
