// The credential scrambler, as a table of the cases that matter.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mail/accounts/scrambler.h"
#include "platform/base/datetime.h"

using namespace zuv;

namespace {

std::string Scramble(const std::string& text) {
    return EncryptText(text, ScrambleStartKey, ScrambleMultiplier, ScrambleAddend);
}
std::string Restore(const std::string& digits) {
    return DecryptText(digits, ScrambleStartKey, ScrambleMultiplier, ScrambleAddend);
}

struct KnownCase {
    std::string text;
    uint16_t start, multiplier, addend;
    std::string digits;
};

TEST(Scrambler, KnownDigitStrings) {
    const std::vector<KnownCase> cases = {
        {"", 0x1234, 3, 5, ""},
        {"AB", 0x0000, 1, 0, "065066"},      // high byte 0: bytes pass unchanged
        {"ab", 0x6100, 2, 0x100, "000161"},  // 'a'^0x61 = 0; key (0x6100+0)*2+0x100 = 0xC300; 'b'^0xC3 = 161
        // The key moves on with the scrambled byte (0), not the plain one (0x61):
        // (0x6100+0)*256 = 0x0000, so 'b' stays 98; with the plain byte it would be 'b'^0x61 = 3.
        {"ab", 0x6100, 256, 0, "000098"},
        {"\xFF", 0x0000, 1, 0, "255"},
    };
    for (const KnownCase& c : cases) {
        EXPECT_EQ(EncryptText(c.text, c.start, c.multiplier, c.addend), c.digits) << c.text;
        EXPECT_EQ(DecryptText(c.digits, c.start, c.multiplier, c.addend), c.text) << c.digits;
    }
}

TEST(Scrambler, OddGroupsAreReadAsTheyStand) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"65", "A"},            // a last group of two digits
        {"0656", "A\x06"},      // key 65 still has high byte 0
        {"321", "A"},           // above 255: modulo 256
        {"$41", "A"},           // read as the form library reads an integer
        {" 65", "A"},
    };
    for (const auto& [digits, text] : cases) EXPECT_EQ(DecryptText(digits, 0, 1, 0), text) << digits;
    for (const std::string bad : {"0a5", "---", "065x"}) EXPECT_THROW(DecryptText(bad, 0, 1, 0), EConvertError) << bad;
}

TEST(Scrambler, EveryTextComesBackAndIsThreeDigitsPerByte) {
    std::vector<std::string> texts = {"", "heslo", "P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd", std::string(1, '\0'),
                                      std::string(600, 'x')};
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    texts.push_back(all);
    std::mt19937 rng(7);
    for (int n = 0; n < 50; ++n) {
        std::string t(rng() % 40, '\0');
        for (char& c : t) c = static_cast<char>(rng());
        texts.push_back(t);
    }
    for (const std::string& t : texts) {
        std::string digits = Scramble(t);
        EXPECT_EQ(digits.size(), t.size() * 3);
        EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos);
        EXPECT_EQ(Restore(digits), t);
        EXPECT_EQ(Scramble(t), digits);  // no random element
    }
}

TEST(Scrambler, AChangedCharacterChangesItsGroupAndTheRest) {
    const std::string a = Scramble("password1234");
    const std::string b = Scramble("passwXrd1234");
    EXPECT_EQ(a.substr(0, 15), b.substr(0, 15));
    EXPECT_NE(a.substr(15, 3), b.substr(15, 3));
    EXPECT_NE(a.substr(18), b.substr(18));
}

TEST(Scrambler, OtherConstantsGiveOtherTextWithoutError) {
    const std::string digits = Scramble("tajne heslo");
    EXPECT_NE(DecryptText(digits, ScrambleStartKey + 1, ScrambleMultiplier, ScrambleAddend), "tajne heslo");
    EXPECT_NE(Scramble("tajne heslo").substr(0, 3), "116");  // 't' does not show in the clear
}

}  // namespace
