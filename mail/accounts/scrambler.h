#pragma once
// The credential scrambler: keeps the user name and password of a stored POP3 account out of
// plain sight in "Zuv.ini" by turning each byte into three decimal digits under a running
// key. It is obfuscation, not encryption: anyone with the program can undo it.
#include <cstdint>
#include <string>

namespace zuv {

class TIniFile;

// The default constants of the scrambler. Settings written with one set of constants can only
// be restored with the same set.
inline constexpr uint16_t ScrambleStartKey = 31293;
inline constexpr uint16_t ScrambleMultiplier = 40503;
inline constexpr uint16_t ScrambleAddend = 12289;

// The constants every caller passes, in both directions: kept as a setting (section
// "Scrambler", keys "StartKey", "Multiplier", "Addend" of "Zuv.ini") whose defaults are the
// values above, so that no key is built into the program and the stored texts stay readable.
struct TScrambleKeys {
    uint16_t StartKey = ScrambleStartKey;
    uint16_t Multiplier = ScrambleMultiplier;
    uint16_t Addend = ScrambleAddend;
};
TScrambleKeys ReadScrambleKeys(const TIniFile& ini);

// Each byte of `text` becomes three digits: the byte XOR the high byte of the key, padded
// with "0" on the left; the key then moves on with the scrambled byte.
std::string EncryptText(const std::string& text, uint16_t startKey, uint16_t multiplier, uint16_t addend);

// The reverse. The input is cut into groups of three (a last group may be shorter); each group
// is read as an integer and taken modulo 256. A group that is not an integer raises
// EConvertError. There is no check value: other constants give other bytes, silently.
std::string DecryptText(const std::string& scrambled, uint16_t startKey, uint16_t multiplier, uint16_t addend);

}  // namespace zuv
