/*
 * Checks the path of a text from language choice to drawn glyphs: locale codes are matched to a
 * catalog, plural formulas pick a form, and the shaped result is measured and fitted. The catalog
 * tests go through i18n::use, which sets one current language that tr, trn, trc and shown then
 * read, so the Catalogs fixture puts it back after each test. The plural, locale, damaged-file and
 * typewriter tests need no current language. The shaping tests load their own FontMetrics, and
 * load has to succeed before anything is shaped or measured.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/i18n/i18n.h"
#include "platform/ui/text_layout.h"

using namespace cb;

namespace {

// The build's catalogs, and English again after each test.
class Catalogs : public ::testing::Test {
 protected:
  // Runs even when a failed ASSERT has cut the test short, so a language left in use cannot reach
  // the next one.
  void TearDown() override { i18n::use("en", "", nullptr); }
  // Returns the code really taken into use, which may differ from the one asked for: "pt" gives
  // "pt_BR". The directory does not exist, so the texts cannot come from files in it.
  std::string use(const char* code, std::string* warning = nullptr) {
    return i18n::use(code, "/nonexistent", warning);
  }
};

}  // namespace

TEST(Plural, FormulasOfTheShippedLanguagesPickTheirForms) {
  const char* ru = "(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2)";
  const char* pl = "(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2)";
  struct Case {
    const char* expr;
    long n, form;
  };
  // Russian 21 ends in 1 without ending in 11, so it takes form 0, while 111 fails that test and
  // the next and falls to 2. Polish 22 takes form 1, but 12 lies in the excluded teens and takes
  // 2. A bare comparison yields 0 or 1 as its form.
  const Case cases[] = {
      {ru, 1, 0},        {ru, 2, 1},        {ru, 5, 2},       {ru, 11, 2}, {ru, 21, 0}, {ru, 22, 1},
      {ru, 111, 2},      {pl, 1, 0},        {pl, 3, 1},       {pl, 5, 2},  {pl, 22, 1}, {pl, 12, 2},
      {"(n > 1)", 0, 0}, {"(n > 1)", 2, 1}, {"n != 1", 1, 0}, {"0", 7, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(i18n::evalPlural(c.expr, c.n), c.form) << c.expr << " n=" << c.n;
  // -1 cannot be mistaken for a form index. "n % 0" must be caught before it is computed, since
  // integer remainder by zero is undefined in C++.
  for (const char* bad : {"", "n +", "(n == 1", "n % 0", "x"}) EXPECT_EQ(i18n::evalPlural(bad, 3), -1) << bad;
}

TEST(Language, LocaleCodesMatchTheShippedCatalogs) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Case, "-" against "_", the encoding after "." and the modifier after "@" make no difference. A
  // region without its own catalog falls back to its language, and unmatched codes give an empty
  // string.
  const Case cases[] = {
      {"de_DE.UTF-8", "de"}, {"de", "de"},    {"pt", "pt_BR"}, {"pt_PT.UTF-8", "pt_BR"}, {"pt-BR", "pt_BR"},
      {"en-US", "en"},       {"hi_IN", "hi"}, {"RU", "ru"},    {"qps", "qps"},           {"C.UTF-8", ""},
      {"POSIX", ""},         {"xx_YY", ""},   {"", ""},        {"fr_CA@euro", "fr"}};
  for (const Case& c : cases) EXPECT_EQ(i18n::match(c.in), c.out) << c.in;
  EXPECT_EQ(i18n::languages().front().code, std::string("en"));
}

TEST_F(Catalogs, TextsPluralsAndContextsComeFromTheCatalog) {
  ASSERT_EQ(use("de"), "de");
  EXPECT_EQ(i18n::tr("PLAY"), "SPIELEN");
  EXPECT_EQ(i18n::shown("PLAY"), "SPIELEN");
  EXPECT_EQ(i18n::shown("12 345"), "12 345");  // not a catalog's: shown as it is
  EXPECT_EQ(i18n::trn("%d WAITING AT THE STOP", "%d WAITING AT THE STOP", 1), "1 WARTET AN DER HALTESTELLE");
  EXPECT_EQ(i18n::trn("%d WAITING AT THE STOP", "%d WAITING AT THE STOP", 4), "4 WARTEN AN DER HALTESTELLE");
  EXPECT_EQ(i18n::trc("decimal separator", "."), ",");
  EXPECT_EQ(i18n::tr("."), ".");  // the context tells the two apart
  ASSERT_EQ(use("ru"), "ru");
  // The entry is found by its singular text alone, so the plural may be left empty here. 21 picks
  // form 0 and 3 picks form 1.
  EXPECT_EQ(i18n::trn("%d WAITING AT THE STOP", "", 21), "21 ЖДЁТ НА ОСТАНОВКЕ");
  EXPECT_EQ(i18n::trn("%d WAITING AT THE STOP", "", 3), "3 ЖДУТ НА ОСТАНОВКЕ");
  // The 50 only chooses the form, here the third; the listed strings fill the placeholders in
  // order. Without a list, as above, the count itself fills the %d.
  EXPECT_EQ(i18n::trn("Day %d: %d coin is waiting for you!", "", 50, {"2", "50"}),
            "День 2: тебя ждут 50 монет!");
  ASSERT_EQ(use("pt"), "pt_BR");
  EXPECT_EQ(i18n::tr("PLAY"), "JOGAR");
  ASSERT_EQ(use("qps"), "qps");
  EXPECT_EQ(i18n::tr("PLAY").front(), '[');
}

TEST_F(Catalogs, AnUnknownLanguageIsEnglishWithAWarning) {
  std::string warning;
  EXPECT_EQ(use("xx", &warning), "en");
  EXPECT_NE(warning.find("\"xx\""), std::string::npos) << warning;
  EXPECT_EQ(i18n::tr("PLAY"), "PLAY");
  // With no catalog entry the English pair decides: 5 is not 1, so the second text is used.
  EXPECT_EQ(i18n::trn("%d WAITING AT THE STOP", "%d WAITING AT THE STOP", 5), "5 WAITING AT THE STOP");
}

TEST(Catalog, ADamagedFileIsRefusedWithAMessage) {
  std::ifstream in(std::string(CB_TEST_LOCALE_DIR) + "/de.mo", std::ios::binary);
  std::string mo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened reads as an empty string, so this stops the test before it
  // judges nothing. It also makes sure that 40 bytes is a real cut.
  ASSERT_GT(mo.size(), 100u);
  i18n::Catalog c;
  ASSERT_TRUE(c.loadMo(mo, nullptr));
  EXPECT_NE(c.find("", "PLAY"), nullptr);
  // Three kinds of damage: wrong content of plausible length, a real 28-byte header whose tables
  // are cut off, and data shorter than a header.
  for (std::string bad :
       {std::string("not a catalog at all, but long enough"), mo.substr(0, 40), std::string(8, '\0')}) {
    std::string error;
    EXPECT_FALSE(c.loadMo(bad, &error));
    EXPECT_FALSE(error.empty());
    // A failed load also drops what was there before: c held the German texts when the first bad
    // file came.
    EXPECT_TRUE(c.empty());  // nothing half-read is kept
  }
}

TEST(Typewriter, TypesEveryLanguageInTheSameNumberOfSteps) {
  EXPECT_EQ(i18n::typedPrefix("Загрузка", 0, 4), "");
  // Letters are counted, not bytes: step 2 of 4 shows 4 of the 8 letters, which are 8 bytes in
  // UTF-8. A step past the last, as with 9 of 4 below, gives the whole text.
  EXPECT_EQ(i18n::typedPrefix("Загрузка", 2, 4),
            "Заг"
            "р");
  EXPECT_EQ(i18n::typedPrefix("Загрузка", 4, 4), "Загрузка");
  EXPECT_EQ(i18n::typedPrefix("abc", 9, 4), "abc");
}

// ---------------------------------------------------------------- shaping

TEST(Shaping, HindiIsShapedWithTheDevanagariFaceBesideLatin) {
  FontMetrics f;
  std::string error, warning;
  ASSERT_TRUE(f.load("", &error, &warning)) << error;
  if (!warning.empty()) GTEST_SKIP() << warning;
  // स्टोर: five code points, the conjunct स्ट drawn as fewer glyphs
  auto store = utf8CodePoints("स्टोर");
  const auto& glyphs = f.shape(store, false);
  EXPECT_LT(glyphs.size(), store.size());
  for (const ShapedGlyph& g : glyphs) EXPECT_EQ(g.face, FontMetrics::Devanagari);
  bool latin = false, deva = false;
  // The face is chosen glyph by glyph, so one bold string draws on both bold faces.
  for (const ShapedGlyph& g : f.shape(utf8CodePoints("CITY BUS पसंद"), true)) {
    latin = latin || g.face == FontMetrics::Bold;
    deva = deva || g.face == FontMetrics::DevanagariBold;
  }
  EXPECT_TRUE(latin && deva);
  EXPECT_TRUE(f.missing("सिक्के Münzen монеты", false).empty());
  EXPECT_EQ(f.missing("市", false), std::vector<uint32_t>{0x5E02});
  // kerning comes with the shaping: AV is narrower than its letters apart
  EXPECT_LT(f.width(utf8CodePoints("AV"), false, 40), f.width({'A'}, false, 40) + f.width({'V'}, false, 40));
}

TEST(Shaping, LinesBreakAtSpacesByShapedWidthsAndLongWordsShrink) {
  FontMetrics f;
  std::string error;
  ASSERT_TRUE(f.load("", &error)) << error;
  std::vector<TextLine> lines;
  f.layout("आपका इंतज़ार कर रहा है", 30, false, 180, true, lines);
  ASSERT_GE(lines.size(), 2u);
  // The half unit above 180 allows for rounding in the summed glyph widths.
  for (const TextLine& l : lines) EXPECT_LE(l.width, 180.5f);
  // a word too wide for its box is drawn smaller rather than cut
  float size = f.fittedSize("LAUTSTÄRKE", 40, true, 220, 80);
  EXPECT_LT(size, 40.f);
  EXPECT_TRUE(f.fits("LAUTSTÄRKE", size, true, 220, 80));
  EXPECT_FALSE(f.fits("LAUTSTÄRKE", 40, true, 220, 80));
  // A text that already fits keeps exactly the size asked for.
  EXPECT_EQ(f.fittedSize("VOLUME", 40, true, 220, 80), 40.f);
}
