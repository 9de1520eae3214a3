#pragma once

#include <QString>

// The folder where this user's programs keep state that is neither settings nor documents (what a
// run in progress must leave for the next start): "$XDG_STATE_HOME/taviencoder", by default
// "~/.local/state/taviencoder"; the local application data folder on Windows. Not made here.
QString UserStateFolder();
