#pragma once

#include "engine/ffmpeg/TStreamProbe.h"
#include "engine/settings/TStreamChoice.h"
#include "json/JsonValue.h"

#include <QString>
#include <QStringList>

// The argument texts of an encoding run for settings that choose their encoder, container and
// tracks (TStreamChoice not classic). The template is built once per run, as the classic one is
// (BuildCommandTemplate), with one more slot: "%streams%", which the source's own streams fill per
// file (StreamArgsFor), since which tracks there are, in which languages and colours, is only known
// by looking into each file.

// The template of `settings` (a copy with defaults) and their `choice`.
QString BuildStreamTemplate(const JsonValue& settings, const TStreamChoice& choice);

// What the streams of one source put into "%streams%": the maps of the tracks kept, the subtitle
// conversion and the HDR metadata; or why the source cannot be converted so (`Problem`, naming
// what the output could not hold). `Notes` tell the user what was chosen in place of what was
// asked (no track in the languages listed).
struct TStreamArgs
{
    QString Args;
    QString Problem;
    QStringList Notes;
};

// For a source that `probe` describes; a probe that could not read the file gives the maps by
// stream specifiers alone, and ffmpeg tells whatever is wrong with the file.
TStreamArgs StreamArgsFor(const TStreamChoice& choice, const TStreamProbe& probe);

// The source's HDR video would be lost in `choice`'s encoder (one of 8 bits); empty when not. Every
// settings record is held to this, the classic ones included: losing HDR silently is never wanted.
QString HdrProblem(const TStreamChoice& choice, const TStreamProbe& probe);
