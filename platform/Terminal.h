#pragma once

// Standard error is a terminal, not a file or a pipe: worth a status line rewritten in place.
bool StandardErrorIsTerminal();
