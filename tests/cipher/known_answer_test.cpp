// Known answers for both transforms: literal inputs and literal results,
// none computed by the program's own code. The code table is the format of
// every saved file, so a change of any table entry, of the wrap or of the
// substitutions must fail here.

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "cipher/transform.h"

namespace mero {
namespace {

// Unscoped, so that the table's rows can write kEncode and kDecode without a prefix.
enum Direction { kEncode, kDecode };

// The texts are std::string because two cases carry a zero byte in the middle and must give their
// length, 13, outright.
struct KnownAnswer {
  const char* name;
  Direction direction;
  std::string text;
  // Its symbols give the offsets by which codes move, in a cycle one position longer than the
  // passphrase: "night" repeats every 6 positions, its last offset serving twice. A symbol with no
  // code, such as the "4" in "4x:y? Z1", keeps the offset before it, which is 0 at the start.
  std::string passphrase;
  // Repeats along the text. "1" adds the offset when encoding and subtracts it when decoding; "0"
  // does the opposite, so decoding with "0" matches encoding with "1" but for the substitutions.
  // Any other symbol computes nothing and repeats the code before it: "ab" under "1x" gives "aa".
  // With an empty passkey, "ab#cd" gives "###": "a" and "b" have nothing to repeat, "#" passes
  // through, "c" and "d" repeat it.
  std::string passkey;
  // May be shorter than the text: "ab" under passkey "x1" gives only "b".
  std::string result;
};

// The texts "every plain symbol" and "every encoded symbol" hold the whole
// alphabet of their direction in reading order, so each table entry is used.
const std::vector<KnownAnswer> kKnownAnswers = {
      {"sample from the README", kEncode,
       "Meet me at noon.",
       "night", "1010",
       "iIZW9l@m7W9sDPzn"},
      {"sample from the README, back", kDecode,
       "iIZW9l@m7W9sDPzn",
       "night", "1010",
       "Meet me at noon."},
      {"every plain symbol, passkey 1", kEncode,
       "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !',./:;<>?@",
       "key", "1",
       "'V;xnC36B6Q.3@SniDdXOxFIQYL91Po'AfOGFo->RTEiYNs=/seHh44NIhPR<JzyDpB1WLthyI"},
      {"every plain symbol, passkey 0", kEncode,
       "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !',./:;<>?@",
       "key", "0",
       "gyfsfH;>qu-yDkEqr=U<Epnd?aC.JrQw>3x:;;03uDk7BPG1:OrLVePgQ4h?ndVza'lD379Nxn"},
      {"every plain symbol, passkey 10", kEncode,
       "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !',./:;<>?@",
       "key", "10",
       "'y;snH3>BuQy3kSqi=d<OpFdQaL.1rowA3O:F;-3RDE7YPs1/OeLhe4gI4P?<dzzD'BDW7tNyn"},
      {"every encoded symbol, passkey 1", kDecode,
       "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789=!'-./:;<>?@",
       "key", "1",
       "gyfsfH;>qu,yDkEqr U<Epnd?aC.JrQw>3x:;;03uDk7BPG1:OrLVePgQ4h?ndVza'lD379Nxn"},
      {"every encoded symbol, passkey 0", kDecode,
       "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789=!'-./:;<>?@",
       "key", "0",
       "'V;xnC36B6Q.3@SniDdXOxFIQYL91Po'AfOGFo,>RTEiYNs /seHh44NIhPR<JzyDpB1WLthyI"},
      {"every encoded symbol, passkey 10", kDecode,
       "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789=!'-./:;<>?@",
       "key", "10",
       "gVfxfC;6q6,.D@EnrDUXExnI?YC9JPQ'>fxG;o0>uTkiBNG :srHV4PNQhhRnJVyapl13L9hxI"},
      {"a long passphrase wraps high codes", kEncode,
       "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !',./:;<>?@",
       "zy?x!w.v u", "110",
       "KKekes>K8NO.vbOpN2'9!Und7dACZZkvmZOWXLb6L4qff86>WH4DvaRg2Fz7UXR=@Al1'j<pic"},
      {"space and comma become = and -", kEncode,
       "a, b c,d",
       "", "1",
       "a-=b=c-d"},
      {"= and - become space and comma", kDecode,
       "a-=b=c-d",
       "", "0",
       "a, b c,d"},
      {"pass-through when encoding", kEncode,
       std::string("a#b\tc=d-e\xE9" "f\x00g", 13),
       "moon", "01",
       std::string("P#o\tx=>-H\xE9@\x00" "9", 13)},
      {"pass-through when decoding", kDecode,
       std::string("a#b\tc d,e\xE9" "f\x00g", 13),
       "moon", "01",
       std::string("O#W\tV R,@\xE9P\x00G", 13)},
      {"capitals in the passphrase act as lower case", kEncode,
       "Meet me at noon.",
       "NiGhT", "1010",
       "iIZW9l@m7W9sDPzn"},
      {"digits and marks in the passphrase", kEncode,
       "attack at dawn",
       "4x:y? Z1", "1001",
       "abb:tEzK<zzmFT"},
      {"digits and marks in the passphrase, back", kDecode,
       "abb:tEzK<zzmFT",
       "4x:y? Z1", "1001",
       "attack at dawn"},
      {"empty passkey keeps the last pass-through", kEncode,
       "ab#cd",
       "secret", "",
       "###"},
      {"empty passkey and no pass-through: nothing", kEncode,
       "abc",
       "secret", "",
       ""},
      {"empty passkey when decoding", kDecode,
       "ab#cd",
       "secret", "",
       "###"},
      {"empty passphrase and empty passkey", kEncode,
       "ab#c d",
       "", "",
       "####"},
      {"a passkey letter reuses the code before it", kEncode,
       "ab",
       "", "1x",
       "aa"},
      {"a passkey letter first yields nothing", kEncode,
       "ab",
       "", "x1",
       "b"},
};

// GoogleTest finds this through the namespace of KnownAnswer, so it must stay beside the type;
// without it a case would be printed as raw bytes.
void PrintTo(const KnownAnswer& c, std::ostream* out) { *out << c.name; }

class KnownAnswerTest : public ::testing::TestWithParam<KnownAnswer> {};

TEST_P(KnownAnswerTest, GivesTheLiteralResult) {
  const KnownAnswer& c = GetParam();
  // Each std::string converts to a view with its full length, so a zero byte does not cut the text
  // short.
  const Text text(c.text), passphrase(c.passphrase), passkey(c.passkey);
  const Text result = c.direction == kEncode ? encode_text(text, passphrase, passkey)
                                             : decode_text(text, passphrase, passkey);
  // Compares by length as well as by bytes, so what follows a zero byte counts too.
  EXPECT_EQ(result.str(), c.result);
}

// The last argument makes each test's name from its case. GoogleTest demands names that are unique
// and not empty, so two cases may not differ in spaces and punctuation alone.
INSTANTIATE_TEST_SUITE_P(Transform, KnownAnswerTest, ::testing::ValuesIn(kKnownAnswers),
                         [](const ::testing::TestParamInfo<KnownAnswer>& info) {
                           std::string name;
                           for (const char c : std::string(info.param.name)) {
                             // "sample from the README, back" becomes "samplefromtheREADMEback".
                             // The cast is needed because isalnum is undefined for negative values
                             // other than EOF.
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

}  // namespace
}  // namespace mero
