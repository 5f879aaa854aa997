/*
 * Turns text into three decimal digits per byte and back under a 16-bit running key. Each byte is
 * XORed with the key's high byte. The key then moves on from the scrambled byte, not the plain
 * one, so decryption sees the same scrambled bytes and steps the key identically. Both sides must
 * use the same three constants, which come from ReadScrambleKeys.
 */
#include "mail/accounts/scrambler.h"

#include "platform/base/format.h"
#include "platform/base/profile.h"

namespace zuv {

namespace {

uint16_t NextKey(uint16_t key, unsigned char scrambled, uint16_t multiplier, uint16_t addend) {
    // The sum wraps at 16 bits before the product is taken in 32 bits and masked. For example, key
    // 65535 with byte 1 wraps to 0, so the new key is just the addend.
    return static_cast<uint16_t>((static_cast<uint16_t>(key + scrambled) * static_cast<uint32_t>(multiplier) + addend) &
                                 0xFFFF);
}

}  // namespace

TScrambleKeys ReadScrambleKeys(const TIniFile& ini) {
    // A stored value outside 0..65535 keeps the default: the constants are 16-bit.
    auto read = [&](const char* key, uint16_t def) {
        const int v = ini.ReadInteger("Scrambler", key, def);
        return v >= 0 && v <= 0xFFFF ? static_cast<uint16_t>(v) : def;
    };
    TScrambleKeys k;
    k.StartKey = read("StartKey", ScrambleStartKey);
    k.Multiplier = read("Multiplier", ScrambleMultiplier);
    k.Addend = read("Addend", ScrambleAddend);
    return k;
}

std::string EncryptText(const std::string& text, uint16_t startKey, uint16_t multiplier, uint16_t addend) {
    std::string result;
    result.reserve(text.size() * 3);
    uint16_t key = startKey;
    for (unsigned char c : text) {
        // Example: a key of 0x1234 has high byte 18, and 'A' (65) XOR 18 gives 83, which is
        // written as "083".
        const unsigned char s = c ^ static_cast<unsigned char>(key >> 8);
        key = NextKey(key, s, multiplier, addend);
        result += static_cast<char>('0' + s / 100);
        result += static_cast<char>('0' + s / 10 % 10);
        result += static_cast<char>('0' + s % 10);
    }
    return result;
}

std::string DecryptText(const std::string& scrambled, uint16_t startKey, uint16_t multiplier, uint16_t addend) {
    std::string result;
    result.reserve(scrambled.size() / 3 + 1);
    uint16_t key = startKey;
    for (size_t i = 0; i < scrambled.size(); i += 3) {
        // Read as the form library reads an integer; a hand-edited group may be anything.
        const int value = StrToInt(scrambled.substr(i, 3));
        // A group out of the byte range keeps only its low byte: "300" gives 44.
        const unsigned char s = static_cast<unsigned char>(value & 0xFF);
        result += static_cast<char>(s ^ static_cast<unsigned char>(key >> 8));
        key = NextKey(key, s, multiplier, addend);
    }
    return result;
}

}  // namespace zuv
