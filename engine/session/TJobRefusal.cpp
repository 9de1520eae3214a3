#include "engine/session/TJobRefusal.h"

#include "engine/ffmpeg/CommandBuilder.h"
#include "platform/FileNameText.h"
#include "platform/ResStrings.h"
#include "platform/TextFormat.h"

TJobRefusal TJobRefusal::Of(const TEncodeRunSetup& setup, const QString& source, bool nameLost,
                            const QString& output)
{
    if (nameLost || !FileNameSurvivesText(source))
        return {TJobCode::nameNotText, LoadResString(rsSourceNameNotText)};
    if (output.isEmpty()) // outside the folder whose tree the outputs keep
        return {TJobCode::outsideKeptFolders,
                FormatText(LoadResString(rsSourceOutsideKeptFolders), {setup.KeepFoldersBase})};
    // ffmpeg opens its output before it reads its input: the source would be destroyed.
    if (OutputWouldReplaceSource(source, output))
        return {TJobCode::wouldReplaceSource, LoadResString(rsOutputWouldReplaceSource)};
    if (QString problem = setup.StreamsOf(source).Problem; !problem.isEmpty())
        return {TJobCode::streamsUnusable, std::move(problem)};
    return {};
}
