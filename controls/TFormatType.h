#pragma once

// What a date-time format describes.
enum class TFormatType
{
    fmt_Time,
    fmt_Date,
    fmt_DateTime,
    fmt_DeltaTime, // a duration: whole days ("q") and a time of day
};
