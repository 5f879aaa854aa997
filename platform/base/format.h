#pragma once
// Number and date formatting with the program's one format-settings object (Czech profile).
#include <string>

#include "platform/base/datetime.h"

namespace zuv {

struct TFormatSettings {
    char DecimalSeparator = ',';
    char ThousandSeparator = ' ';
    char DateSeparator = '.';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "d.M.yyyy";
    std::string LongTimeFormat = "H:mm:ss";
    std::string ShortTimeFormat = "H:mm";
};

// The process-wide settings (Czech profile by default). Tests may change them.
TFormatSettings& FormatSettings();
void ResetFormatSettings();

// Date and time formatting with the form library's tokens: d dd ddd dddd M MM yy yyyy
// h hh H HH n nn m mm (minutes after an hour token) s ss z zzz, "/" and ":" as the separators
// of the settings, 'quoted' and "quoted" literals, c (short date + long time),
// ddddd (short date), tt (long time).
std::string FormatDateTime(const std::string& format, TDateTime value);
std::string DateToStr(TDateTime value);      // short date
std::string TimeToStr(TDateTime value);      // long time
std::string DateTimeToStr(TDateTime value);  // short date, plus long time when it is not 00:00:00

// General float format: 15 significant digits, no exponent for moderate magnitudes,
// decimal separator from the settings ("1,5", "100", "0,1").
std::string FloatToStr(double value);

// A format pattern as "0.00", "0", "#,##0.00", "0.0": digits after the point fixed by the
// zeros, rounding half away from zero on the value's 15 significant decimal digits;
// "." stands for the decimal separator and "," for thousand grouping.
std::string FormatFloat(const std::string& pattern, double value);

// Text to number. Leading and trailing blanks are allowed; the decimal separator of the
// settings is the point. Failures raise EConvertError with the form library's texts:
// "'%s' is not a valid integer value" and "'%s' is not a valid floating point value".
int StrToInt(const std::string& text);
int StrToIntDef(const std::string& text, int def);
bool TryStrToInt(const std::string& text, int& out);  // decimal, "$hex" and "0x"/"0X"hex
double StrToFloat(const std::string& text);
bool TryStrToFloat(const std::string& text, double& out);

std::string IntToStr(long long value);

// Upper-case conversion that follows the locale for letters beyond ASCII (UTF-8 in, UTF-8 out).
std::string AnsiUpperCase(const std::string& text);
std::string AnsiLowerCase(const std::string& text);
bool AnsiSameText(const std::string& a, const std::string& b);

// Cut a UTF-8 text to at most maxBytes bytes without splitting a character.
std::string Utf8Cut(const std::string& text, size_t maxBytes);

}  // namespace zuv
