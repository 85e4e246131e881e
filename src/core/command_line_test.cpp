#include "core/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrel {
namespace {

struct Split {
  std::vector<std::string> words;
  std::vector<std::size_t> starts;
  std::string quoted;  // "q" for a word that starts in a span, "-" if not
};

Split SplitAll(std::string_view tail, std::size_t max_args = 40) {
  ArgumentList list;
  int count = -1;
  SplitCommandLine(tail, list, max_args, count);
  Split split;
  for (int i = 1; i <= count; ++i) {
    split.words.push_back(list.Word(i));
    split.starts.push_back(list.at(i).start);
    split.quoted += list.at(i).quoted ? 'q' : '-';
  }
  return split;
}

TEST(SplitCommandLine, WordsAtBlanksAndTabsOnly) {
  const struct {
    const char* tail;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {" \t  \t", {}},
      {"Toss the Fido Echomail /r:tossmail.com -100 -a",
       {"Toss", "the", "Fido", "Echomail", "/r:tossmail.com", "-100", "-a"}},
      {"a  \t\t b\t", {"a", "b"}},
      // Quotes group nothing and keep their place in the pieces.
      {"say \"hello world\" now", {"say", "\"hello", "world\"", "now"}},
      // "/" starts no new word; case stays as typed.
      {"x/a/b /a:c", {"x/a/b", "/a:c"}},
      // Only blank and tab separate: other control characters are kept.
      {"a\rb\nc\x0b"
       "d",
       {"a\rb\nc\x0b"
        "d"}},
      {"whole-tail-is-one-word", {"whole-tail-is-one-word"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitAll(c.tail).words, c.words) << c.tail;
  }
}

TEST(SplitCommandLine, WordsRememberWhereTheyStart) {
  EXPECT_EQ(SplitAll("ab  /R:x\ty").starts,
            (std::vector<std::size_t>{1, 5, 10}));
}

TEST(SplitCommandLine, KeepsTheFirstFortyWordsWhole) {
  std::string tail;
  for (int i = 1; i <= 45; ++i)
    tail.append("w").append(std::to_string(i)).append("  ");
  const Split split = SplitAll(tail);
  ASSERT_EQ(split.words.size(), 40u);
  EXPECT_EQ(split.words.front(), "w1");
  EXPECT_EQ(split.words.back(), "w40");
}

TEST(SplitCommandLine, WithoutALimitKeepsEveryWord) {
  std::string tail;
  for (int i = 1; i <= 100; ++i)
    tail.append("w").append(std::to_string(i)).append(" ");
  const Split split = SplitAll(tail, KernelLimits::kNoLimit);
  ASSERT_EQ(split.words.size(), 100u);
  EXPECT_EQ(split.words.back(), "w100");
}

// The quotes still split nothing; they only tell which words are text.
TEST(SplitCommandLine, MarksWordsThatStartInsideQuotes) {
  const struct {
    const char* tail;
    const char* quoted;
  } cases[] = {
      {"a /R:x", "--"},
      {"\"a /R:x\" /R:y", "qq-"},
      {"\"/R:x\"", "q"},
      {"\"a \\\" /R:x\" b", "qqq-"},  // \" is a quote, not the end
      {"\"a \\\\\" /R:x", "qq-"},     // \\" is a backslash and the end
      {"\\\"a /R:x", "--"},           // an escaped quote opens nothing
      {"\"a \"\" b\" c", "qqq-"},     // "" inside a span: one quote
      {"\"\" a", "q-"},               // an empty group, closed
      {"x\"y z\"w v", "-q-"},
      {"\"open /R:x", "qq"},
      {"\"a\tb\"\tc", "qq-"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitAll(c.tail).quoted, c.quoted) << c.tail;
  }
}

TEST(SplitCommandLine, ASecondSplitStartsAfresh) {
  ArgumentList list;
  int count = 0;
  SplitCommandLine("alpha beta", list, 40, count);
  SplitCommandLine("b", list, 40, count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(list.Word(1), "b");
}

// What each switch word carries after its key: the forms the actions and
// the /O option read.
TEST(SwitchText, FromTheFourthCharacterTheThirdDroppedUnseen) {
  const struct {
    const char* word;
    const char* text;
    const char* listing_spec;
  } cases[] = {
      {"/A:C", "C", ""},
      {"/Abc", "c", ""},
      {"/E5", "", ""},
      {"/Ex12", "12", "12"},
      {"/E", "", ""},
      {"/O:", "", ""},
      {"/D=", "", ""},
      {"/D:x", "x", ""},  // one character is no specification
      {"/D:AB", "AB", "AB"},
      {"/D=C:\\*.SYS", "C:\\*.SYS", "C:\\*.SYS"},
      {"/D*.BAT", ".BAT", ".BAT"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SwitchText(c.word), c.text) << c.word;
    EXPECT_EQ(ListingSpecText(c.word), c.listing_spec) << c.word;
  }
}

TEST(SwitchCommandText, TheTailFromRightAfterTheKeyOneColonSkipped) {
  const struct {
    const char* tail;
    int word;
    const char* command;
  } cases[] = {
      {"/R:prog.exe a  b", 1, "prog.exe a  b"},
      {"/Rprog", 1, "prog"},
      {"log it /n:x.com -q\t", 3, "x.com -q\t"},
      {"/R::x", 1, ":x"},  // only one ":" is the separator's
      {"/R:", 1, ""},
      {"a /R", 2, ""},
  };
  for (const auto& c : cases) {
    ArgumentList list;
    int count = 0;
    SplitCommandLine(c.tail, list, 40, count);
    ASSERT_GE(count, c.word) << c.tail;
    EXPECT_EQ(SwitchCommandText(c.tail, list.at(c.word)), c.command) << c.tail;
  }
}

// Which words are switches, on a system whose paths begin with "/" (POSIX)
// and on DOS and Windows, which take any word that holds a "/" by its
// first two characters.
TEST(SwitchKey, ThePosixFormsAndTheDosForms) {
  KernelLimits posix;
  posix.paths_begin_with_slash = true;
  const KernelLimits dos;
  const struct {
    const char* word;
    const char* posix_key;
    const char* dos_key;
  } cases[] = {
      // The colon form and the key alone: switches everywhere.
      {"/A:C", "/A", "/A"},
      {"/r:./job.sh", "/r", "/r"},
      {"/E:", "/E", "/E"},
      {"/A", "/A", "/A"},
      {"/x", "/x", "/x"},
      // Paths and the other spellings: text on POSIX alone.
      {"/root/backup", "", "/r"},
      {"/opt/app", "", "/o"},
      {"/etc", "", "/e"},
      {"/dev/sda", "", "/d"},
      {"/Abc", "", "/A"},
      {"/E5", "", "/E"},
      {"/Ex12", "", "/E"},
      {"/D=C:\\*.SYS", "", "/D"},
      {"/Rprog", "", "/R"},
      {"/Oother.log", "", "/O"},
      // A "/" that is not first: a key that names no switch on DOS, and
      // none at all on POSIX.
      {"x/a", "", "x/"},
      {"a:/R:x", "", "a:"},
      // No key anywhere.
      {"/", "", ""},
      {"-a", "", ""},
      {"a", "", ""},
  };
  for (const auto& c : cases) {
    const Argument word{c.word, 1, false};
    EXPECT_EQ(SwitchKey(word, posix), c.posix_key) << c.word;
    EXPECT_EQ(SwitchKey(word, dos), c.dos_key) << c.word;
  }
  // A word that starts inside quotes is text everywhere.
  const Argument quoted{"/R:x", 1, true};
  EXPECT_EQ(SwitchKey(quoted, posix), "");
  EXPECT_EQ(SwitchKey(quoted, dos), "");
}

TEST(KeyIs, TheLetterInEitherCaseAfterASlash) {
  EXPECT_TRUE(KeyIs("/R", 'R'));
  EXPECT_TRUE(KeyIs("/r", 'R'));
  EXPECT_FALSE(KeyIs("/N", 'R'));
  EXPECT_FALSE(KeyIs("xR", 'R'));
  EXPECT_FALSE(KeyIs("/", 'R'));
  EXPECT_FALSE(KeyIs("/Rx", 'R'));
}

}  // namespace
}  // namespace tavrel
