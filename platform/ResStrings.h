#pragma once

#include <QString>

// The localized string table: every text the code shows is addressed by its 16-bit identifier.
// The built-in texts are the default language; an installed translation catalog (the Russian
// module) replaces them, entry by entry, for the whole run.
enum ResStringId : quint16
{
    rsColNumber = 65168,
    rsColSourceFile = 65169,
    rsColEncodedFile = 65170,
    rsColStatus = 65171,
    rsEncodedPercent = 65172,
    rsMeasuredPercent = 65173,
    rsElapsed = 65174,
    rsRemaining = 65175,
    rsEncodeFailed = 65176,
    rsDoContinueEncoding = 65177,
    rsPause = 65178,
    rsDone = 65179,
    rsContinue = 65180,
    rsEncodeCanceled = 65181,
    rsDoCancelEncoding = 65182,
    rsOpenFilter = 65183,
    rsBack = 65184,
    rsObjectNotFound = 65185,
    rsRecordChangedByOther = 65186,
    rsRecordQuestionStart = 65187,
    rsRecordQuestionEnd = 65188,
    rsWarning = 65189,
    rsError = 65190,
    rsCantOpenDirectory = 65191,
    rsDbNewer = 65192,
    rsCantSaveDb = 65193,
    rsUnableToConvertDb = 65194,
    rsWillUpdateDb = 65195,
    rsConnectionFailed = 65196,
    rsSelectDirectory = 65197,
    rsPageEncoder = 65198,
    rsPageFilesAndDirectories = 65199,
    rsNotEnoughCharacters = 65200,
    rsTooManyCharacters = 65201,
    rsYear = 65202,
    rsMonth = 65203,
    rsDay = 65204,
    rsSecond = 65205,
    rsMicrosecond = 65206,
    rsMinute = 65207,
    rsHour = 65208,
    rsInvalidValue = 65209,
    rsUnsupportedFormat = 65210,
    rsInvalidCharacter = 65211,
    rsNewFolder = 65212,
    rsNewRecord = 65213,
    rsSelect = 65214,
    rsClear = 65215,
    rsPlatformWarning = 65219, // the platform's own "Warning", English in every language
    rsApplicationCanceled = 65220,
    rsNotValidUsePrevious = 65227,
    rsDateError = 65228,
    rsSelectDate = 65229,
    rsNotEnoughDigits = 65230,
    rsTooManyDigits = 65231,
    rsOutputWouldReplaceSource = 65232,
    rsDbDamaged = 65233,
    // The command-line front end.
    rsCliDescription = 65234,
    rsCliSettingsOption = 65235,
    rsCliDryRunOption = 65236,
    rsCliFilesArgument = 65237,
    rsCliNoFiles = 65238,
    rsCliSettingsMissing = 65239,
    rsCliFileDone = 65240,
    rsCliFileFailed = 65241,
    // The platform's own messages for an invalid date or time of day, English in every language.
    rsInvalidDate = 65242,
    rsInvalidTime = 65243,
    // The prompts of the command-line front end, which has no one to ask.
    rsCliNoOneToAsk = 65250,
    rsCliNoOneToChoose = 65251,
    rsButtonYes = 65252,
    rsButtonNo = 65253,
    rsButtonOk = 65254,
    rsButtonCancel = 65255,
    // The options window.
    rsOptionsNotSaved = 65256,
    // Checks of the files a pass reads and writes.
    rsSourceNameNotText = 65270,
    rsOutputCheckFailed = 65271,
    rsEarlierOutputsRestored = 65272,
    // The record-editing frame's commands and fields.
    rsFrameAddFolder = 65280,
    rsFrameAddRecord = 65281,
    rsFrameRename = 65282,
    rsFrameDelete = 65283,
    rsFrameMoveUp = 65284,
    rsFrameMoveDown = 65285,
    rsFrameSave = 65286,
    rsFrameDeleteQuestion = 65287,
    rsTreeChangedByOther = 65288,
    rsFrameIdentifier = 65289,
    rsFrameName = 65290,
    // The command-line front end with its settings in a MongoDB server.
    rsCliMongoDbOption = 65300,
    rsCliSettingsOrMongoDb = 65301,
    rsCliMongoDbAddress = 65302,
    // The command-line front end's share of a batch that several programs or machines convert.
    rsCliFilesFromOption = 65303,
    rsCliNullOption = 65304,
    rsCliShardOption = 65305,
    rsCliSkipDoneOption = 65306,
    rsCliOutputDirOption = 65307,
    rsCliKeepFoldersOption = 65308,
    rsCliReportOption = 65309,
    rsCliLogOption = 65310,
    rsCliShardInvalid = 65311,
    rsCliShardNoArray = 65312,
    rsCliShardUneven = 65313,
    rsCliFilesFromUnreadable = 65314,
    rsCliNullWithoutList = 65315,
    rsCliFileSkipped = 65316,
    rsCliCannotAppend = 65317,
    rsAlreadyConverted = 65318,
    rsSourceOutsideKeptFolders = 65319,
    // The encode queue window's row commands.
    rsQueueRemove = 65320,
    rsQueueClearFinished = 65321,
    rsQueueRetry = 65322,
    rsQueueMoveUp = 65323,
    rsQueueMoveDown = 65324,
    rsQueueOpenFolder = 65325,
    rsQueueCopySource = 65326,
    rsQueueShowLog = 65327,
    rsQueueLogCaption = 65328,
    // The command-line front end's files at once.
    rsCliJobsOption = 65329,
    rsCliJobsInvalid = 65330,
    // The encode queue window's files at once and button tips.
    rsQueueFilesAtOnce = 65331,
    rsTipFilesAtOnce = 65332,
    rsTipPause = 65333,
    rsTipCancel = 65334,
    rsQueueProgress = 65335,
    // The queue window's rows kept between starts.
    rsQueueOffer = 65345,
    rsQueueNotKept = 65346,
    // The desktop notification at the end of a run.
    rsRunFinishedSummary = 65360,
    rsRunFinishedBody = 65361,
    // The caption of a notice that is information only.
    rsInformation = 65500,
    // "Open output folder" where no file manager opened it.
    rsQueueOpenFolderFailed = 65501,
    // The record-editing frame after a refused tree store.
    rsTreeShownAsStored = 65440,
    // Named presets of the encoding settings.
    rsSourceSize = 65370,
    rsPresets = 65371,
    rsSaveAsPreset = 65372,
    rsUsePreset = 65373,
    rsPresetPathPrompt = 65374,
    rsPresetExists = 65375,
    rsPresetBadPath = 65376,
    rsPresetNotSaved = 65377,
    rsPresetUnknown = 65378,
    rsPresetAmbiguous = 65379,
    rsPresetUnreadable = 65380,
    rsCliPresetOption = 65381,
    rsCliListPresetsOption = 65382,
    rsCliSavePresetOption = 65383,
    rsQueuePreset = 65384,
    rsTipPreset = 65385,
    rsRowPreset = 65386,
    rsPresetNotUsed = 65387,
    rsMenuPresets = 65388,
    // Outcomes of record operations the store reports in words.
    rsDbNotAnObject = 65400,
    rsDbRecordNotAnObject = 65401,
    rsSettingsNotRead = 65402,
    rsCliSettingsIsFolder = 65403,
    rsCliSettingsNotFile = 65404,
    rsRecordNotSaved = 65405,
    rsRecordWithoutId = 65406,
    rsDbFileReadOnly = 65407,
    rsDbSaveBusy = 65408,
    rsStoreReadOnly = 65409,
    // Settings and an ffmpeg that cannot run, found before anything is converted.
    rsFfmpegCannotStart = 65460,
    rsSettingBitRate = 65461,
    rsSettingResolution = 65462,
    rsSettingStartNegative = 65463,
    rsSettingLengthNotPositive = 65464,
    rsSettingStartBeyondSource = 65465,
    rsNothingConverted = 65466,
    // Jobs that wait for other jobs.
    rsPredecessorFailed = 65467,
    rsPredecessorCancelled = 65468,
    rsPredecessorMissing = 65469,
    // Several programs at once on one output folder.
    rsOutputBeingConverted = 65520,
    rsOutputWouldOverwriteOutputOf = 65521,
    rsOutputNotClaimed = 65522,
    rsOutputNotGuarded = 65523,
    rsEarlierOutputNotMovedBack = 65524,
};

// Identifiers are taken only as ResStringId, so that none is computed by arithmetic on integers.

// The text of entry `id` in the language chosen at start; empty for an identifier the table lacks.
QString LoadResString(ResStringId id);

// The built-in (default language) text of entry `id`, whatever catalog is installed.
QString DefaultResString(ResStringId id);

// Every identifier the table holds, in ascending order.
QList<ResStringId> ResStringIds();
